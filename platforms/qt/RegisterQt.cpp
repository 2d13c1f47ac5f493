// Makes "qt" known to the platform selection as soon as this library is part of a program.
// The symbol has C linkage so that the library's link option can name it and keep it linked.
#include "platforms/Select.h"
#include "platforms/qt/QtPlatform.h"

extern "C" {
extern const bool kel_qt_platform_registered;
const bool kel_qt_platform_registered = kel::platforms::Register("qt", kel::MakeQtPlatform, kel::QtDisplayAvailable);
}
