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

#include <limits>
#include <memory>

#include "host/graphics/PictureFormats.h"

namespace kel::pictures {

namespace {

// Pictures larger than this many pixels are refused before any memory is taken for them.
constexpr int64_t kMaxPixels = 64LL * 1024 * 1024;

bool Decode(std::string_view bytes, TBitmap& into) {
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &comp)) return false;  // not one of our formats
  if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxPixels)
    throw EInvalidGraphic("Picture too large: " + std::to_string(w) + " x " + std::to_string(h));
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
