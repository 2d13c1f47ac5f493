/*
 * An image control places a TPicture inside its bounds, and a bevel keeps a shape and style. Each
 * picture change reaches PictureChanged, which resizes the control to the graphic under AutoSize
 * and then reports an image change. PictureRect derives the drawn rectangle from Proportional,
 * Stretch and Center.
 */
#include "host/controls/ExtCtrls.h"

#include <cstdint>

namespace kel {

KEL_DEFINE_CLASS(TImage, TGraphicControl, Property("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(false),
                 Property("Center", &TImage::Center, &TImage::SetCenter).Default(false),
                 Property("Picture", &TImage::Picture, &TImage::SetPicture),
                 Property("Proportional", &TImage::Proportional, &TImage::SetProportional).Default(false),
                 Property("Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false),
                 Property("Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false))

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(new TPicture) {
  SetBounds(0, 0, 105, 105);
  FPicture->SetOnChange([this](TObject*) { PictureChanged(); });
}

TImage::~TImage() = default;

void TImage::PictureChanged() {
  if (FAutoSize && FPicture->Graphic())
    SetBounds(Left(), Top(), FPicture->Graphic()->Width(), FPicture->Graphic()->Height());
  Changed(TAspect::Image);
}

void TImage::SetAutoSize(bool v) {
  FAutoSize = v;
  // Turning AutoSize on resizes to the current graphic at once, not only at the next picture
  // change.
  PictureChanged();
}
TRect TImage::PictureRect() const {
  const TGraphic* g = FPicture->Graphic();
  if (!g) return {};
  int w = g->Width(), h = g->Height();
  // Proportional scaling applies only when Stretch asks for it or the picture is larger than the
  // control. A graphic with a zero side skips it.
  if (FProportional && w > 0 && h > 0 && (FStretch || w > Width() || h > Height())) {
    // The largest size of the picture's shape that fits, in whole pixels.
    const int64_t byWidth = static_cast<int64_t>(Width()) * h, byHeight = static_cast<int64_t>(Height()) * w;
    if (byWidth <= byHeight)
      h = static_cast<int>(byWidth / w), w = Width();
    else
      w = static_cast<int>(byHeight / h), h = Height();
  } else if (FStretch) {
    return {0, 0, Width(), Height()};
  }
  int x = 0, y = 0;
  if (FCenter) x = (Width() - w) / 2, y = (Height() - h) / 2;
  return {x, y, x + w, y + h};
}

KEL_DEFINE_CLASS(TBevel, TGraphicControl, Property("Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox),
                 Property("Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered))

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 50, 50); }

}  // namespace kel
