#include "host/controls/ExtCtrls.h"

namespace kel {

KEL_DEFINE_CLASS(TImage, TGraphicControl, Property("AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(false),
                 Property("Center", &TImage::Center, &TImage::SetCenter).Default(false),
                 Property("Picture", &TImage::Picture, &TImage::SetPicture),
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
  PictureChanged();
}
TRect TImage::PictureRect() const {
  const TGraphic* g = FPicture->Graphic();
  if (!g) return {};
  if (FStretch) return {0, 0, Width(), Height()};
  int x = 0, y = 0;
  if (FCenter) x = (Width() - g->Width()) / 2, y = (Height() - g->Height()) / 2;
  return {x, y, x + g->Width(), y + g->Height()};
}

KEL_DEFINE_CLASS(TBevel, TGraphicControl, Property("Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox),
                 Property("Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered))

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 50, 50); }

}  // namespace kel
