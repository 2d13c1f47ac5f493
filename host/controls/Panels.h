// Container controls: the bevelled panel and the status bar at the foot of a window.
#pragma once
#include "host/controls/Controls.h"

namespace kel {

enum TPanelBevel : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
KEL_ENUM(TPanelBevel, "bvNone", "bvLowered", "bvRaised", "bvSpace");

// A rectangle with an outer and an inner bevel and an optional centred caption. Aligned
// children share what the border and the bevels leave free.
class TPanel : public TWinControl {
  KEL_CLASS(TPanel)
 public:
  explicit TPanel(TComponent* AOwner);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v) { Update(FAlignment, v, TAspect::Style); }
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel v);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel v);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int v);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int v);
  // Thickness of border and bevels on each side.
  int FrameWidth() const;

 protected:
  TRect AlignRect() const override;

 private:
  void FrameChanged();
  TAlignment FAlignment = taCenter;
  TPanelBevel FBevelInner = bvNone, FBevelOuter = bvRaised;
  int FBevelWidth = 1, FBorderWidth = 0;
};

// A bar aligned to the bottom of its parent. Only the simple form (one text over the whole
// bar) is modelled.
class TStatusBar : public TWinControl {
  KEL_CLASS(TStatusBar)
 public:
  explicit TStatusBar(TComponent* AOwner);
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool v) { Update(FSimplePanel, v, TAspect::Text); }
  const std::string& SimpleText() const { return FSimpleText; }
  void SetSimpleText(const std::string& v);
  // Whether the bar takes its hint display from its parent.
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool v) { FParentShowHint = v; }
  // What the bar shows: the simple text in simple mode, nothing otherwise.
  std::string Text() const { return FSimplePanel ? FSimpleText : std::string(); }

 private:
  bool FSimplePanel = false, FParentShowHint = true;
  std::string FSimpleText;
};

}  // namespace kel
