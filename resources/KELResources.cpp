/*
 * Hands a copy of each compiled-in bitmap to the bitmap resource registry, once per process,
 * through a function-local static whose initialiser runs on the first call only.
 */
#include "resources/KELResources.h"

#include <vector>

#include "host/graphics/Graphics.h"

namespace kel {

void RegisterKELResources() {
  static const bool registered = [] {
    for (size_t i = 0; i < resources::kEmbeddedBitmapCount; ++i) {
      const auto& b = resources::kEmbeddedBitmaps[i];
      RegisterBitmapResource(b.Name, std::vector<uint8_t>(b.Data, b.Data + b.Size));
    }
    return true;
  }();
  (void)registered;
}

}  // namespace kel
