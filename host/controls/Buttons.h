// Buttons with glyphs: the bitmap button and the speed button.
#pragma once
#include <memory>

#include "host/controls/StdCtrls.h"

namespace kel {

enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
// The names must follow the enumerators' order, because TEnumInfo lists names by ordinal.
KEL_ENUM(TButtonLayout, "blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom");

// A strip of NumGlyphs square images side by side (up, disabled, clicked, down).
using TNumGlyphs = int;

class TBitBtn : public TButton {
  KEL_CLASS(TBitBtn)
 public:
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;
  TBitmap* Glyph() const { return FGlyph.get(); }
  // The owned bitmap object is kept and filled from `v`, so the pointer that Glyph() returns never
  // changes.
  void SetGlyph(const TBitmap* v) { FGlyph->Assign(v); }
  TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(TNumGlyphs v) { Update(FNumGlyphs, v, TAspect::Image); }
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout v) { Update(FLayout, v, TAspect::Style); }

 private:
  // Owned by the button, created in the constructor and never null.
  std::unique_ptr<TBitmap> FGlyph;
  TNumGlyphs FNumGlyphs = 1;
  TButtonLayout FLayout = blGlyphLeft;
};

class TSpeedButton : public TGraphicControl, public IDialogButton {
  KEL_CLASS(TSpeedButton)
 public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;
  TBitmap* Glyph() const { return FGlyph.get(); }
  void SetGlyph(const TBitmap* v) { FGlyph->Assign(v); }
  TNumGlyphs NumGlyphs() const { return FNumGlyphs; }
  void SetNumGlyphs(TNumGlyphs v) { Update(FNumGlyphs, v, TAspect::Image); }
  bool Flat() const { return FFlat; }
  void SetFlat(bool v) { Update(FFlat, v, TAspect::Style); }
  bool Down() const { return FDown; }
  void SetDown(bool v);
  int GroupIndex() const { return FGroupIndex; }
  // This only stores the value. No Changed is raised, and a button that is already down is not
  // checked against the other buttons of its new group.
  void SetGroupIndex(int v) { FGroupIndex = v; }
  bool AllowAllUp() const { return FAllowAllUp; }
  // This only stores the value; it takes effect on the next Click.
  void SetAllowAllUp(bool v) { FAllowAllUp = v; }
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout v) { Update(FLayout, v, TAspect::Style); }
  // A grouped button stays down and releases the others of its group.
  void Click() override;
  // A speed button answers no to both, so it is never a dialog's default or cancel button.
  bool IsDefault() const override { return false; }
  bool IsCancel() const override { return false; }

 private:
  std::unique_ptr<TBitmap> FGlyph;
  TNumGlyphs FNumGlyphs = 1;
  // FDown changes only through SetDown, which is where group release happens.
  bool FFlat = false, FDown = false, FAllowAllUp = false;
  int FGroupIndex = 0;
  TButtonLayout FLayout = blGlyphLeft;
};

}  // namespace kel
