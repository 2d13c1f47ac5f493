#include "core/KELButtonDetails.h"

namespace kel {

using BD = TKELButtonDetails;
KEL_DEFINE_CLASS(TKELButtonDetails, TPersistent, Property("Glyph", &BD::Glyph, &BD::SetGlyph),
                 Property("Visible", &BD::Visible, &BD::SetVisible).Default(true),
                 Property("Enabled", &BD::Enabled, &BD::SetEnabled).Default(true),
                 Property("ConfirmOnPress", &BD::ConfirmOnPress, &BD::SetConfirmOnPress).Default(false),
                 Property("ConfirmMessage", &BD::ConfirmMessage, &BD::SetConfirmMessage),
                 Property("Caption", &BD::Caption, &BD::SetCaption), Property("Hint", &BD::Hint, &BD::SetHint),
                 Property("ShowHint", &BD::ShowHint, &BD::SetShowHint).Default(false))

TKELButtonDetails::TKELButtonDetails(TObject* AOwner) : FGlyph(new TBitmap), FAssociated(AOwner) {}

TKELButtonDetails::~TKELButtonDetails() = default;

// No setter compares with the old value: an unchanged value is mirrored and announced again,
// so that a listener can rely on one notification per assignment.

void TKELButtonDetails::SetCaption(const std::string& Value) {
  FCaption = Value;
  if (TBitBtn* b = BitBtn()) b->SetCaption(Value);
  if (TSpeedButton* s = SpeedButton()) s->SetCaption(Value);
  Invalidate();
}

void TKELButtonDetails::SetHint(const std::string& Value) {
  FHint = Value;
  if (TBitBtn* b = BitBtn()) b->SetHint(Value);
  if (TSpeedButton* s = SpeedButton()) s->SetHint(Value);
  Invalidate();
}

void TKELButtonDetails::SetShowHint(bool Value) {
  FShowHint = Value;
  // A speed button keeps its own hint display.
  if (TBitBtn* b = BitBtn()) b->SetShowHint(Value);
  Invalidate();
}

void TKELButtonDetails::SetVisible(bool Value) {
  FVisible = Value;
  if (TBitBtn* b = BitBtn()) b->SetVisible(Value);
  if (TSpeedButton* s = SpeedButton()) s->SetVisible(Value);
  Invalidate();
}

void TKELButtonDetails::SetEnabled(bool Value) {
  FEnabled = Value;
  if (TBitBtn* b = BitBtn()) b->SetEnabled(Value);
  if (TSpeedButton* s = SpeedButton()) s->SetEnabled(Value);
  Invalidate();
}

void TKELButtonDetails::SetConfirmMessage(const std::string& Value) {
  FConfirmMessage = Value;
  Invalidate();
}

void TKELButtonDetails::SetConfirmOnPress(bool Value) {
  FConfirmOnPress = Value;
  Invalidate();
}

void TKELButtonDetails::SetGlyph(const TBitmap* Value) {
  FGlyph->Assign(Value);
  // A stored glyph holds no drawing resources while no window shows it.
  FGlyph->Dormant();
  if (TBitBtn* b = BitBtn()) b->SetGlyph(Value);
  if (TSpeedButton* s = SpeedButton()) {
    s->SetGlyph(Value);
    // A strip of square images side by side. A glyph without one whole square image (height 0,
    // or narrower than high) has no image count to give, so the button keeps its own.
    if (Value && Value->Height() > 0 && Value->Width() / Value->Height() >= 1)
      s->SetNumGlyphs(Value->Width() / Value->Height());
  }
  Invalidate();
}

void TKELButtonDetails::Invalidate() {
  if (TBitBtn* b = BitBtn()) b->Invalidate();
  if (TSpeedButton* s = SpeedButton()) s->Invalidate();
  if (FOnChange) FOnChange(this);
}

}  // namespace kel
