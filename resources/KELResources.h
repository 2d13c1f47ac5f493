// The bitmaps compiled into the library (see resources/*.bmp): the about-box picture and one
// palette button per component, each named after its class in capitals.
#pragma once
#include <cstddef>

namespace kel {

// The picture at the left of the suite about box: 150 x 200, 8 bits per pixel.
inline constexpr const char* KELAboutBitmapName = "TKELDIALOGABOUTRES";

// Makes the library's bitmaps known to TBitmap::LoadFromResourceName. Cheap after the first
// call; everything that loads one of them calls it first.
void RegisterKELResources();

namespace resources {
struct TEmbeddedBitmap {
  const char* Name;
  const unsigned char* Data;
  size_t Size;
};
extern const TEmbeddedBitmap kEmbeddedBitmaps[];
extern const size_t kEmbeddedBitmapCount;
}  // namespace resources

}  // namespace kel
