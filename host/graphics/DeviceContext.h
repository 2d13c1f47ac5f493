// Device contexts: where a canvas draws. A drawing call becomes one TDrawOp handed to a sink (a
// print job's page, a paint box's picture); a handle (HDC) names a sink while it is registered,
// so code that only holds the handle, as a paint hook does, draws through it safely.
#pragma once
#include <cstdint>
#include <string>

#include "host/base/Types.h"

namespace kel {

using HDC = uintptr_t;

// A font as it was when something was drawn with it.
struct TFontSpec {
  std::string Name;
  int Size = 8;
  uint64_t Style = 0;  // bits of TFontStyles
  TColor Color = clBlack;
  bool operator==(const TFontSpec&) const = default;
};

struct TDrawOp {
  enum TKind : uint8_t { Text, Rectangle, FillRect, Line };
  TKind Kind = Text;
  // Text: its top-left corner in Left and Top. Line: from (Left, Top) to (Right, Bottom).
  // Rectangle and FillRect: the rectangle.
  TRect Rect;
  std::string Str;        // the text drawn
  TFontSpec Font;         // Text
  TColor Pen = clBlack;   // outlines and lines; clNone draws none
  TColor Brush = clNone;  // fills; clNone leaves the inside clear
  int PenWidth = 1;
  bool Dotted = false;  // a dotted outline or line
};

class TDrawSink {
 public:
  virtual ~TDrawSink() = default;
  virtual void Draw(const TDrawOp& op) = 0;
  // The device's resolution, for scaling text measured at the screen's 96 dots per inch.
  virtual int PixelsPerInch() const { return 96; }
};

// Registers a sink and returns its new handle (never 0, never reused).
HDC CreateDeviceContext(TDrawSink* sink);
// Unregisters a handle; drawing through it afterwards does nothing.
void ReleaseDeviceContext(HDC dc);
// The sink a handle names, or null.
TDrawSink* DeviceContextSink(HDC dc);

// A device context for as long as it lives.
class TDeviceContext {
 public:
  explicit TDeviceContext(TDrawSink* sink) : FHandle(CreateDeviceContext(sink)) {}
  ~TDeviceContext() { ReleaseDeviceContext(FHandle); }
  TDeviceContext(const TDeviceContext&) = delete;
  TDeviceContext& operator=(const TDeviceContext&) = delete;
  HDC Handle() const { return FHandle; }

 private:
  HDC FHandle;
};

}  // namespace kel
