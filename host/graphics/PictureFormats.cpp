/*
 * Keeps picture decoders in registration order. LoadPictureFromBytes offers a picture's bytes to
 * each decoder in turn and stops at the first that accepts. When none accepts, the bytes are read
 * as a bitmap file, and its size and reading errors are turned into EInvalidGraphic. The decoded
 * bitmap is then copied into the picture.
 */
#include "host/graphics/PictureFormats.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kel {

namespace {
std::vector<std::pair<std::string, TPictureDecoder>>& Decoders() {
  static std::vector<std::pair<std::string, TPictureDecoder>> decoders;
  return decoders;
}
}  // namespace

void RegisterPictureDecoder(const std::string& name, TPictureDecoder decoder) {
  for (auto& [n, d] : Decoders())
    if (n == name) {
      // A replaced decoder keeps its place in the order.
      d = std::move(decoder);
      return;
    }
  Decoders().emplace_back(name, std::move(decoder));
}

void LoadPictureFromBytes(std::string_view bytes, TPicture& picture) {
  if (bytes.empty()) return picture.SetGraphic(nullptr);
  TBitmap bitmap;
  bool decoded = false;
  for (auto& [name, decoder] : Decoders())
    if (decoder(bytes, bitmap)) {
      decoded = true;
      break;
    }
  if (!decoded) {
    // No decoder took the bytes, and they lack the bitmap signature either.
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') throw EInvalidGraphic("Unknown picture format");
    if (bytes.size() >= 26) {
      // The bitmap reader's own limit is a size limit: said as such, with the size.
      auto field = [&](size_t at) {
        uint32_t v = 0;
        // Little-endian signed 32-bit field.
        for (size_t i = 4; i-- > 0;) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        return static_cast<int64_t>(static_cast<int32_t>(v));
      };
      // A negative height marks top-down rows. Checking the size here gives an error naming the
      // dimensions; negative widths are left to LoadFromBytes.
      const int64_t w = field(18), h = field(22) < 0 ? -field(22) : field(22);
      if (w > TGraphic::kMaxSide || h > TGraphic::kMaxSide)
        throw EInvalidGraphic("Picture too large: " + std::to_string(w) + " x " + std::to_string(h));
    }
    try {
      bitmap.LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    } catch (const EInvalidOperation& e) {
      // The reader's own errors are reported as a damaged picture.
      throw EInvalidGraphic(std::string("Damaged picture: ") + e.what());
    }
  }
  // The picture takes its own copy; the local bitmap goes away on return.
  picture.SetGraphic(&bitmap);
}

}  // namespace kel
