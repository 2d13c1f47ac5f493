/*
 * Implements the bevelled panel and the bottom status bar, their default sizes and colours, and
 * the panel's frame: border and bevel setters clamp their values and re-lay out the children
 * inside what the frame leaves free.
 */
#include "host/controls/Panels.h"

namespace kel {

KEL_DEFINE_CLASS(TPanel, TWinControl,
                 Property("Alignment", &TPanel::Alignment, &TPanel::SetAlignment).Default(taCenter),
                 Property("BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner).Default(bvNone),
                 Property("BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter).Default(bvRaised),
                 Property("BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth).Default(1),
                 Property("BorderWidth", &TPanel::BorderWidth, &TPanel::SetBorderWidth).Default(0))

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
  // Default size and the button face colour for a new panel.
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TPanel::SetBevelInner(TPanelBevel v) {
  FBevelInner = v;
  FrameChanged();
}

void TPanel::SetBevelOuter(TPanelBevel v) {
  FBevelOuter = v;
  FrameChanged();
}

void TPanel::SetBevelWidth(int v) {
  // A bevel width below 1 is raised to 1, so a bevel is never drawn with zero width.
  FBevelWidth = v < 1 ? 1 : v;
  FrameChanged();
}

void TPanel::SetBorderWidth(int v) {
  // A negative border width counts as no border.
  FBorderWidth = v < 0 ? 0 : v;
  FrameChanged();
}

// The frame width changes the align rectangle, so aligned children are placed again after the
// restyle.
void TPanel::FrameChanged() {
  Changed(TAspect::Style);
  AlignControls();
}

int TPanel::FrameWidth() const {
  // Example: border 2, a raised outer and a lowered inner bevel of width 1 give 2 + 1 + 1 = 4 on
  // each side; a bevel set to bvNone adds nothing.
  return FBorderWidth + (FBevelOuter != bvNone ? FBevelWidth : 0) + (FBevelInner != bvNone ? FBevelWidth : 0);
}

TRect TPanel::AlignRect() const {
  const int f = FrameWidth();
  // Never inside out, however small the panel.
  const int right = ClientWidth() - f, bottom = ClientHeight() - f;
  // Example: client width 6 with a frame of 4 gives right 2, which is raised to 4, leaving an
  // empty width instead of a negative one.
  return {f, f, right < f ? f : right, bottom < f ? f : bottom};
}

KEL_DEFINE_CLASS(TStatusBar, TWinControl,
                 Property("ParentShowHint", &TStatusBar::ParentShowHint, &TStatusBar::SetParentShowHint).Default(true),
                 Property("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(false),
                 Property("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText))

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 150, 19);
  SetColor(clBtnFace);
  // The bar aligns to the bottom of its parent from the start.
  SetAlign(alBottom);
}

void TStatusBar::SetSimpleText(const std::string& v) {
  FSimpleText = v;
  Changed(TAspect::Text);
}

}  // namespace kel
