// Drawing on a canvas: each call becomes one operation for the sink of the canvas's device
// context, with the pen, brush and font as they are at that moment.
#include "host/graphics/Graphics.h"
#include "host/platform/Platform.h"

namespace kel {

KEL_DEFINE_CLASS(TPen, TGraphicsObject, Property("Color", &TPen::Color, &TPen::SetColor).Default(clBlack),
                 Property("Style", &TPen::Style, &TPen::SetStyle).Default(psSolid),
                 Property("Width", &TPen::Width, &TPen::SetWidth).Default(1))
KEL_DEFINE_CLASS(TBrush, TGraphicsObject, Property("Color", &TBrush::Color, &TBrush::SetColor).Default(clWhite),
                 Property("Style", &TBrush::Style, &TBrush::SetStyle).Default(bsSolid))
KEL_DEFINE_CLASS(TCanvas, TPersistent)

TCanvas::TCanvas() : FFont(new TFont), FPen(new TPen), FBrush(new TBrush) {}
TCanvas::~TCanvas() = default;

TSize TCanvas::TextExtent(const std::string& text) const {
  const TSize at96 = CurrentPlatform().TextExtent(*FFont, text);
  const TDrawSink* sink = DeviceContextSink(FHandle);
  const int dpi = sink ? sink->PixelsPerInch() : 96;
  if (dpi == 96) return at96;
  return {static_cast<int>(static_cast<int64_t>(at96.cx) * dpi / 96),
          static_cast<int>(static_cast<int64_t>(at96.cy) * dpi / 96)};
}

void TCanvas::Draw(TDrawOp op) const {
  TDrawSink* sink = DeviceContextSink(FHandle);
  if (!sink) return;
  const bool outline = op.Kind != TDrawOp::FillRect && op.Kind != TDrawOp::Text;
  const bool fill = op.Kind == TDrawOp::FillRect || op.Kind == TDrawOp::Rectangle;
  op.Pen = outline && FPen->Style() != psClear ? FPen->Color() : clNone;
  op.PenWidth = FPen->Width();
  op.Dotted = FPen->Style() == psDot;
  op.Brush = fill && FBrush->Style() != bsClear ? FBrush->Color() : clNone;
  sink->Draw(op);
}

void TCanvas::TextOut(int X, int Y, const std::string& Text) {
  TDrawOp op;
  op.Kind = TDrawOp::Text;
  op.Rect = {X, Y, X, Y};
  op.Str = Text;
  op.Font = {FFont->Name(), FFont->Size(), FFont->Style().Bits(), FFont->Color()};
  Draw(std::move(op));
}

void TCanvas::Rectangle(const TRect& R) {
  TDrawOp op;
  op.Kind = TDrawOp::Rectangle;
  op.Rect = R;
  Draw(std::move(op));
}

void TCanvas::FillRect(const TRect& R) {
  TDrawOp op;
  op.Kind = TDrawOp::FillRect;
  op.Rect = R;
  Draw(std::move(op));
}

void TCanvas::LineTo(int X, int Y) {
  TDrawOp op;
  op.Kind = TDrawOp::Line;
  op.Rect = {FPenPos.X, FPenPos.Y, X, Y};
  FPenPos = {X, Y};
  Draw(std::move(op));
}

}  // namespace kel
