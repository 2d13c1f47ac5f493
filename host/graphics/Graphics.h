// Graphics objects: fonts, bitmaps, icons, pictures and the canvas that measures and draws text.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/graphics/DeviceContext.h"
#include "host/objects/Classes.h"

namespace kel {

// Base of fonts, bitmaps and icons: announces every change through OnChange.
class TGraphicsObject : public TPersistent {
  KEL_CLASS(TGraphicsObject)
 public:
  TGraphicsObject() = default;
  // A copy holds the same value but not the listener: whoever listens to the original (its
  // control, say) must not hear of the copy's changes. Assigning goes through Assign, which
  // announces the change.
  TGraphicsObject(const TGraphicsObject&) : TPersistent() {}
  TGraphicsObject& operator=(const TGraphicsObject&) = delete;

  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent e) { FOnChange = std::move(e); }

 protected:
  virtual void Changed();

 private:
  TNotifyEvent FOnChange;
};

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
KEL_ENUM(TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut");
using TFontStyles = TSet<TFontStyle>;

class TFont : public TGraphicsObject {
  KEL_CLASS(TFont)
 public:
  static constexpr const char* kDefaultName = "Sans Serif";
  static constexpr int kDefaultSize = 8;
  // The largest size, in points, that text is drawn at: a font dialog accepts no more, and a
  // printer refuses more, since larger glyphs fall off any page (some engines draw them blank).
  static constexpr int kMaxDrawnSize = 1638;

  void Assign(const TPersistent* Source) override;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& v);
  int Size() const { return FSize; }
  void SetSize(int v);
  // Pixel height at 96 dots per inch, negative as a character height (Size 8 gives -11).
  int Height() const;
  void SetHeight(int v);
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles v);
  bool operator==(const TFont& o) const {
    return FName == o.FName && FSize == o.FSize && FColor == o.FColor && FStyle == o.FStyle;
  }

 private:
  std::string FName = kDefaultName;
  int FSize = kDefaultSize;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
};

enum TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };
KEL_ENUM(TPixelFormat, "pfDevice", "pf1bit", "pf4bit", "pf8bit", "pf15bit", "pf16bit", "pf24bit", "pf32bit");

// An image held in memory as 0x00RRGGBB pixels, row by row from the top.
class TGraphic : public TGraphicsObject {
  KEL_CLASS(TGraphic)
 public:
  // The widest and tallest bitmap image read from bytes.
  static constexpr int kMaxSide = 16384;
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  void SetSize(int width, int height);
  uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t rgb);
  const std::vector<uint32_t>& Pixels() const { return FPixels; }
  // The image as an uncompressed device-independent bitmap file (32 bits per pixel), and back.
  std::vector<uint8_t> SaveToBytes() const;
  void LoadFromBytes(const std::vector<uint8_t>& bytes);  // EInvalidOperation on a malformed image
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

 protected:
  void CopyImage(const TGraphic& from);

 private:
  int FWidth = 0, FHeight = 0;
  std::vector<uint32_t> FPixels;
};

class TBitmap : public TGraphic {
  KEL_CLASS(TBitmap)
 public:
  void Assign(const TPersistent* Source) override;
  // Releases the drawing handle; the pixels stay in memory.
  void Dormant() { FHandleAllocated = false; }
  bool HandleAllocated() const { return FHandleAllocated; }
  void AllocateHandle() { FHandleAllocated = true; }
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TPixelFormat v) { FPixelFormat = v; }
  // Loads a bitmap registered under Name (case-insensitive); EResNotFound when none is.
  void LoadFromResourceName(const std::string& Name);

 private:
  TPixelFormat FPixelFormat = pf32bit;
  bool FHandleAllocated = false;
};

class TIcon : public TGraphic {
  KEL_CLASS(TIcon)
 public:
  void Assign(const TPersistent* Source) override;
  // The desktop icon theme's name of the picture ("dialog-error"), when it came from there.
  const std::string& ThemeName() const { return FThemeName; }
  void SetThemeName(const std::string& v) { FThemeName = v; }

 private:
  std::string FThemeName;
};

// Holds one graphic of any kind.
class TPicture : public TPersistent {
  KEL_CLASS(TPicture)
 public:
  TPicture();
  ~TPicture() override;
  void Assign(const TPersistent* Source) override;
  TGraphic* Graphic() const { return FGraphic.get(); }
  void SetGraphic(const TGraphic* g);  // copies
  TBitmap* Bitmap();                   // replaces a graphic of another kind by an empty bitmap
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent e) { FOnChange = std::move(e); }

 private:
  std::unique_ptr<TGraphic> FGraphic;
  TNotifyEvent FOnChange;
  void Changed();
};

// Named bitmap resources linked into the program (bitmap file bytes).
void RegisterBitmapResource(const std::string& name, std::vector<uint8_t> bytes);
const std::vector<uint8_t>* FindBitmapResource(const std::string& name);
void RemoveBitmapResource(const std::string& name);

enum TPenStyle : uint8_t { psSolid, psDot, psClear };
KEL_ENUM(TPenStyle, "psSolid", "psDot", "psClear");
enum TBrushStyle : uint8_t { bsSolid, bsClear };
KEL_ENUM(TBrushStyle, "bsSolid", "bsClear");

class TPen : public TGraphicsObject {
  KEL_CLASS(TPen)
 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor v) { FColor = v, Changed(); }
  int Width() const { return FWidth; }
  void SetWidth(int v) { FWidth = v < 1 ? 1 : v, Changed(); }
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle v) { FStyle = v, Changed(); }

 private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
};

class TBrush : public TGraphicsObject {
  KEL_CLASS(TBrush)
 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor v) { FColor = v, Changed(); }
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle v) { FStyle = v, Changed(); }

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

// Measures and draws on behalf of a control, a printer or a bitmap. It draws on the device
// context it is given (Handle); without one it only measures, through the platform.
class TCanvas : public TPersistent {
  KEL_CLASS(TCanvas)
 public:
  TCanvas();
  ~TCanvas() override;
  TFont* Font() const { return FFont.get(); }
  TPen* Pen() const { return FPen.get(); }
  TBrush* Brush() const { return FBrush.get(); }
  // Text measured at the device's resolution.
  TSize TextExtent(const std::string& text) const;
  int TextWidth(const std::string& text) const { return TextExtent(text).cx; }
  int TextHeight(const std::string& text) const { return TextExtent(text).cy; }

  // The device context drawn on (0: none). The canvas does not own it.
  HDC Handle() const { return FHandle; }
  void SetHandle(HDC v) { FHandle = v; }
  void TextOut(int X, int Y, const std::string& Text);
  // Outlined with the pen and filled with the brush.
  void Rectangle(const TRect& R);
  void Rectangle(int X1, int Y1, int X2, int Y2) { Rectangle(TRect{X1, Y1, X2, Y2}); }
  // Filled with the brush, without an outline.
  void FillRect(const TRect& R);
  void MoveTo(int X, int Y) { FPenPos = {X, Y}; }
  void LineTo(int X, int Y);
  TPoint PenPos() const { return FPenPos; }

 private:
  void Draw(TDrawOp op) const;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  HDC FHandle = 0;
  TPoint FPenPos;
};

}  // namespace kel
