/*
 * Implements fonts, in-memory images, bitmaps, icons, pictures and the table of named bitmap
 * resources. Every setter stores its value and then calls Changed, which passes the object to its
 * OnChange listener. Images are kept as 0x00RRGGBB pixels, top row first. SaveToBytes writes them
 * as an uncompressed 32-bit top-down bitmap file, and LoadFromBytes reads uncompressed 8-, 24- and
 * 32-bit files back into that layout. A picture always holds its own copy of a graphic, built
 * through the class registry so that the copy keeps the source's class.
 */
#include "host/graphics/Graphics.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "host/base/SysUtils.h"
#include "host/platform/Platform.h"

namespace kel {

KEL_DEFINE_CLASS(TGraphicsObject, TPersistent)

void TGraphicsObject::Changed() {
  // Without a listener a change goes unannounced.
  if (FOnChange) FOnChange(this);
}

KEL_DEFINE_CLASS(TFont, TGraphicsObject, Property("Color", &TFont::Color, &TFont::SetColor).Default(clWindowText),
                 Property("Name", &TFont::Name, &TFont::SetName),
                 Property("Size", &TFont::Size, &TFont::SetSize).Default(TFont::kDefaultSize),
                 Property("Style", &TFont::Style, &TFont::SetStyle).Default(TFontStyles{}))

void TFont::Assign(const TPersistent* Source) {
  if (auto* f = dynamic_cast<const TFont*>(Source)) {
    FName = f->FName, FSize = f->FSize, FColor = f->FColor, FStyle = f->FStyle;
    // All four fields are copied before the single notification, so a listener never sees a
    // half-assigned font.
    return Changed();
  }
  TGraphicsObject::Assign(Source);
}

void TFont::SetName(const std::string& v) { FName = v, Changed(); }
void TFont::SetSize(int v) { FSize = v, Changed(); }
// Converts points at 96 dots per inch and rounds. Size 8 gives 8 * 96 / 72 = 10.67, which rounds
// to 11 and returns -11.
int TFont::Height() const { return -static_cast<int>(std::lround(FSize * 96.0 / 72.0)); }
// Either sign is accepted. -11 gives 11 * 72 / 96 = 8.25, which rounds to 8, so Height and
// SetHeight round-trip for ordinary sizes.
void TFont::SetHeight(int v) { SetSize(static_cast<int>(std::lround(std::abs(v) * 72.0 / 96.0))); }
void TFont::SetColor(TColor v) { FColor = v, Changed(); }
void TFont::SetStyle(TFontStyles v) { FStyle = v, Changed(); }

KEL_DEFINE_CLASS(TGraphic, TGraphicsObject)

void TGraphic::SetSize(int width, int height) {
  // Negative sizes are rejected before any field changes.
  if (width < 0 || height < 0) throw EInvalidOperation("invalid image size");
  FWidth = width, FHeight = height;
  // Every pixel is reset to white, even when the size stays the same.
  FPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFFFFFF);
  Changed();
}

uint32_t TGraphic::Pixel(int x, int y) const {
  // Reads outside the image give 0, and SetPixel ignores writes there.
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
  return FPixels[static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x)];
}

void TGraphic::SetPixel(int x, int y, uint32_t rgb) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  // Masked to 24 bits so the top byte of every stored pixel stays 0.
  FPixels[static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x)] = rgb & 0xFFFFFF;
}

void TGraphic::CopyImage(const TGraphic& from) {
  FWidth = from.FWidth, FHeight = from.FHeight, FPixels = from.FPixels;
  Changed();
}

namespace {
void Put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF); }
void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }
// Reads `bytes` bytes little-endian, starting with the highest address. For example, 36 00 00 00
// at `at` gives 54. Raises EInvalidOperation instead of reading past the end.
uint32_t Get(const std::vector<uint8_t>& b, size_t at, int bytes) {
  if (at + static_cast<size_t>(bytes) > b.size()) throw EInvalidOperation("bitmap image is truncated");
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}
}  // namespace

std::vector<uint8_t> TGraphic::SaveToBytes() const {
  std::vector<uint8_t> b;
  // Four bytes per pixel, with no row padding needed.
  const uint32_t imageSize = static_cast<uint32_t>(FPixels.size() * 4);
  b.push_back('B'), b.push_back('M');
  // File header: total size, reserved zero, and the pixel data offset. The offset 54 is the
  // 14-byte file header plus the 40-byte info header.
  Put32(b, 54 + imageSize), Put32(b, 0), Put32(b, 54);
  // A negative height marks rows stored top-down, matching FPixels, so the rows are written
  // without reordering.
  Put32(b, 40), Put32(b, static_cast<uint32_t>(FWidth)), Put32(b, static_cast<uint32_t>(-FHeight));
  // One plane, 32 bits per pixel, no compression, the image size, the resolution per metre in each
  // direction, and no palette.
  Put16(b, 1), Put16(b, 32), Put32(b, 0), Put32(b, imageSize), Put32(b, 2835), Put32(b, 2835), Put32(b, 0), Put32(b, 0);
  // Each pixel is written little-endian, so the bytes fall as blue, green, red, 0.
  for (uint32_t px : FPixels) Put32(b, px);
  return b;
}

void TGraphic::LoadFromBytes(const std::vector<uint8_t>& b) {
  // Empty input gives an empty image, not an error.
  if (b.empty()) {
    FWidth = FHeight = 0, FPixels.clear();
    return Changed();
  }
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') throw EInvalidOperation("not a bitmap image");
  const uint32_t offset = Get(b, 10, 4), headerSize = Get(b, 14, 4);
  const auto width = static_cast<int32_t>(Get(b, 18, 4)), rawHeight = static_cast<int32_t>(Get(b, 22, 4));
  const uint32_t bpp = Get(b, 28, 2), compression = Get(b, 30, 4);
  if (compression != 0) throw EInvalidOperation("compressed bitmaps are not supported");
  if (bpp != 8 && bpp != 24 && bpp != 32) throw EInvalidOperation("unsupported bitmap depth");
  const bool topDown = rawHeight < 0;
  // Widened before negating so that the most negative 32-bit height still becomes positive; the
  // kMaxSide check then rejects it.
  const int64_t height = topDown ? -int64_t{rawHeight} : rawHeight;
  if (width < 0 || width > kMaxSide || height > kMaxSide) throw EInvalidOperation("bitmap too large");
  // Rows are padded to whole 4-byte words. Width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
  const size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  // Check the size before allocating: a forged header must not make us reserve a gigabyte.
  if (static_cast<uint64_t>(offset) + static_cast<uint64_t>(stride) * static_cast<uint64_t>(height) > b.size())
    throw EInvalidOperation("bitmap image is truncated");
  std::vector<uint32_t> palette;
  if (bpp == 8) {
    uint32_t colours = Get(b, 46, 4);
    // A colour count of 0 means a full 256-entry palette. Entries are read from just after the
    // info header, and at most 256 are read.
    if (colours == 0) colours = 256;
    for (uint32_t i = 0; i < colours && i < 256; ++i) palette.push_back(Get(b, 14 + headerSize + i * 4, 4) & 0xFFFFFF);
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int64_t row = 0; row < height; ++row) {
    const size_t src = offset + static_cast<size_t>(topDown ? row : height - 1 - row) * stride;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t px;
      if (bpp == 8) {
        uint32_t index = Get(b, src + static_cast<size_t>(x), 1);
        // An index past the palette gives black.
        px = index < palette.size() ? palette[index] : 0;
      } else {
        // A 32-bit pixel's fourth byte is skipped; only blue, green and red are kept.
        px = Get(b, src + static_cast<size_t>(x) * (bpp / 8), 3);
      }
      pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)] = px;
    }
  }
  // The image is replaced only after every row has decoded, so a throw above leaves the old image
  // intact.
  FWidth = width, FHeight = static_cast<int>(height), FPixels = std::move(pixels);
  Changed();
}

void TGraphic::LoadFromFile(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void TGraphic::SaveToFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary);
  auto bytes = SaveToBytes();
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Checked after writing, so a file that could not be opened also ends in EInOutError.
  if (!out) throw EInOutError("cannot write " + path);
}

KEL_DEFINE_CLASS(TBitmap, TGraphic)

void TBitmap::Assign(const TPersistent* Source) {
  if (!Source) {
    // A null source empties the bitmap.
    SetSize(0, 0);
    return;
  }
  if (auto* g = dynamic_cast<const TGraphic*>(Source)) {
    // Only a bitmap source brings its pixel format. Any other graphic leaves this bitmap's format
    // as it was.
    if (auto* bm = dynamic_cast<const TBitmap*>(g)) FPixelFormat = bm->FPixelFormat;
    return CopyImage(*g);
  }
  TGraphic::Assign(Source);
}

void TBitmap::LoadFromResourceName(const std::string& Name) {
  const auto* bytes = FindBitmapResource(Name);
  if (!bytes) throw EResNotFound("bitmap resource " + Name + " not found: the program carries no bitmap of that name");
  LoadFromBytes(*bytes);
  // The depth the resource was drawn in (a palette bitmap stays 8 bits per pixel).
  switch (bytes->size() > 28 ? (*bytes)[28] : 0) {
    case 8:
      FPixelFormat = pf8bit;
      break;
    case 24:
      FPixelFormat = pf24bit;
      break;
    default:
      FPixelFormat = pf32bit;
  }
}

KEL_DEFINE_CLASS(TIcon, TGraphic)

void TIcon::Assign(const TPersistent* Source) {
  // Cleared first, so a source that is not an icon leaves no theme name behind.
  FThemeName.clear();
  if (!Source) return SetSize(0, 0);
  if (auto* i = dynamic_cast<const TIcon*>(Source)) FThemeName = i->FThemeName;
  if (auto* g = dynamic_cast<const TGraphic*>(Source)) return CopyImage(*g);
  TGraphic::Assign(Source);
}

KEL_DEFINE_CLASS(TPicture, TPersistent)

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
  if (FOnChange) FOnChange(this);
}

void TPicture::Assign(const TPersistent* Source) {
  if (!Source) return SetGraphic(nullptr);
  // Takes a private copy of the other picture's graphic, or none when it holds none.
  if (auto* p = dynamic_cast<const TPicture*>(Source)) return SetGraphic(p->FGraphic.get());
  if (auto* g = dynamic_cast<const TGraphic*>(Source)) return SetGraphic(g);
  TPersistent::Assign(Source);
}

void TPicture::SetGraphic(const TGraphic* g) {
  std::unique_ptr<TGraphic> copy;
  if (g) {
    // Created as the source's own class, then filled through that class's Assign, so a bitmap
    // stays a bitmap with its pixel format. The caller keeps `g`.
    copy.reset(static_cast<TGraphic*>(g->ClassType().Create(nullptr)));
    copy->Assign(g);
  }
  FGraphic = std::move(copy);
  // Announced even when the picture has just been emptied.
  Changed();
}

TBitmap* TPicture::Bitmap() {
  if (auto* bm = dynamic_cast<TBitmap*>(FGraphic.get())) return bm;
  // Any previous graphic of another kind is destroyed here; the new bitmap belongs to the picture.
  auto bitmap = std::make_unique<TBitmap>();
  TBitmap* result = bitmap.get();
  FGraphic = std::move(bitmap);
  return result;
}

namespace {
std::map<std::string, std::vector<uint8_t>>& Resources() {
  static std::map<std::string, std::vector<uint8_t>> resources;
  return resources;
}
// Upper-cases ASCII letters only, which makes resource names match without regard to ASCII case.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}
}  // namespace

void RegisterBitmapResource(const std::string& name, std::vector<uint8_t> bytes) {
  // Registering a name again replaces its bytes.
  Resources()[Upper(name)] = std::move(bytes);
}

void RemoveBitmapResource(const std::string& name) { Resources().erase(Upper(name)); }

const std::vector<uint8_t>* FindBitmapResource(const std::string& name) {
  auto it = Resources().find(Upper(name));
  // The pointer stays valid until the name is removed.
  return it == Resources().end() ? nullptr : &it->second;
}

}  // namespace kel
