#include "host/graphics/PictureFormats.h"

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
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') throw EInvalidGraphic("Unknown picture format");
    try {
      bitmap.LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    } catch (const EInvalidOperation& e) {
      throw EInvalidGraphic(std::string("Damaged picture: ") + e.what());
    }
  }
  picture.SetGraphic(&bitmap);
}

}  // namespace kel
