// Further controls: images and bevels.
#pragma once
#include <memory>

#include "host/controls/Controls.h"

namespace kel {

class TImage : public TGraphicControl {
  KEL_CLASS(TImage)
 public:
  explicit TImage(TComponent* AOwner);
  ~TImage() override;
  TPicture* Picture() const { return FPicture.get(); }
  void SetPicture(const TPicture* v) { FPicture->Assign(v); }
  bool Center() const { return FCenter; }
  void SetCenter(bool v) { Update(FCenter, v, TAspect::Image); }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool v) { Update(FStretch, v, TAspect::Image); }
  // Scales a picture larger than the control down to fit, its aspect kept (with Stretch, a
  // smaller one up as well).
  bool Proportional() const { return FProportional; }
  void SetProportional(bool v) { Update(FProportional, v, TAspect::Image); }
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v) { Update(FTransparent, v, TAspect::Image); }
  // Where the picture lands inside the control (natural size, centred or stretched).
  TRect PictureRect() const;

 private:
  void PictureChanged();
  std::unique_ptr<TPicture> FPicture;
  bool FCenter = false, FStretch = false, FProportional = false, FAutoSize = false, FTransparent = false;
};

enum TBevelShape : uint8_t { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
KEL_ENUM(TBevelShape, "bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer");
enum TBevelStyle : uint8_t { bsLowered, bsRaised };
KEL_ENUM(TBevelStyle, "bsLowered", "bsRaised");

class TBevel : public TGraphicControl {
  KEL_CLASS(TBevel)
 public:
  explicit TBevel(TComponent* AOwner);
  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape v) { Update(FShape, v, TAspect::Style); }
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle v) { Update(FStyle, v, TAspect::Style); }

 private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

}  // namespace kel
