/*
 * Registers the published properties of the bitmap button and the speed button, and makes grouped
 * speed buttons act like a set of choices. Each button owns its glyph bitmap and turns the
 * bitmap's change notices into Changed(TAspect::Image). A speed button in a group releases the
 * other buttons of that group under the same parent when it goes down. Its Click sets Down before
 * the base click runs.
 */
#include "host/controls/Buttons.h"

namespace kel {

// The defaults given here match the field initialisers in Buttons.h.
KEL_DEFINE_CLASS(TBitBtn, TButton, Property("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph),
                 Property("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).Default(blGlyphLeft),
                 Property("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1))

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(new TBitmap) {
  FGlyph->SetOnChange([this](TObject*) { Changed(TAspect::Image); });
}

TBitBtn::~TBitBtn() = default;

KEL_DEFINE_CLASS(TSpeedButton, TGraphicControl,
                 Property("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false),
                 Property("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(false),
                 Property("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false),
                 Property("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph),
                 Property("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0),
                 Property("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout).Default(blGlyphLeft),
                 Property("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1))

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(new TBitmap) {
  // The button starts at 23 by 22.
  SetBounds(0, 0, 23, 22);
  FGlyph->SetOnChange([this](TObject*) { Changed(TAspect::Image); });
}

TSpeedButton::~TSpeedButton() = default;

// The early return also ends the recursion: a sibling that is already up returns at once. Only
// going down, with a nonzero group and a parent, releases others. Going up presses nothing else,
// so a group can end up with all buttons up.
void TSpeedButton::SetDown(bool v) {
  if (v == FDown) return;
  FDown = v;
  Changed(TAspect::State);
  if (v && FGroupIndex != 0 && Parent())
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
          other && other != this && other->FGroupIndex == FGroupIndex)
        other->SetDown(false);
}

void TSpeedButton::Click() {
  // With AllowAllUp, a click on a button that is down lifts it; without it, the button stays down.
  // A button with GroupIndex 0 keeps its Down state on click.
  if (FGroupIndex != 0) SetDown(FAllowAllUp ? !FDown : true);
  TGraphicControl::Click();
}

}  // namespace kel
