// PNG, JPEG and BMP pictures through stb_image, a small, widely used and fuzzed decoder.
#include "data/pictures/Pictures.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

#include "host/graphics/PictureFormats.h"

namespace kel::pictures {

namespace {

// Pictures larger than this many pixels are refused before any memory is taken for them.
constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;

uint32_t BigEndian(std::string_view b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

// The size a picture's header declares, read here because the decoder refuses to look at a
// picture of more than 2^30 bytes and would call it no picture at all. {0, 0} when unknown.
std::pair<int64_t, int64_t> DeclaredSize(std::string_view b) {
  if (b.size() >= 24 && b.substr(0, 8) == "\x89PNG\r\n\x1a\n" && b.substr(12, 4) == "IHDR")
    return {BigEndian(b, 16, 4), BigEndian(b, 20, 4)};
  if (b.size() >= 4 && static_cast<uint8_t>(b[0]) == 0xFF && static_cast<uint8_t>(b[1]) == 0xD8) {
    // JPEG: the frame header (SOF0 to SOF15 but DHT, JPG and DAC) gives height, then width.
    for (size_t at = 2; at + 9 <= b.size() && static_cast<uint8_t>(b[at]) == 0xFF;) {
      const uint8_t marker = static_cast<uint8_t>(b[at + 1]);
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        return {BigEndian(b, at + 7, 2), BigEndian(b, at + 5, 2)};
      at += 2 + BigEndian(b, at + 2, 2);
    }
  }
  return {0, 0};
}

bool Decode(std::string_view bytes, TBitmap& into) {
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  auto tooLarge = [](int64_t w, int64_t h) {
    return EInvalidGraphic("Picture too large: " + std::to_string(w) + " x " + std::to_string(h));
  };
  if (const auto [w, h] = DeclaredSize(bytes); w * h > kMaxPixels) throw tooLarge(w, h);
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &comp)) return false;  // not one of our formats
  if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxPixels) throw tooLarge(w, h);
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(stbi_load_from_memory(data, len, &w, &h, &comp, 3), stbi_image_free);
  if (!pixels) throw EInvalidGraphic(std::string("Damaged picture: ") + stbi_failure_reason());
  into.SetSize(w, h);
  const stbi_uc* p = pixels.get();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x, p += 3)
      into.SetPixel(x, y, static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]);
  return true;
}

}  // namespace

void Register() { RegisterPictureDecoder("stb_image", Decode); }

}  // namespace kel::pictures
