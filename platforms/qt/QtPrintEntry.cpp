// The entry of the shared module.
#include "platforms/qt/QtPrintModule.h"

extern "C" [[gnu::visibility("default")]] const void* kel_module() { return kel::qt::PrintModuleEntry(); }
