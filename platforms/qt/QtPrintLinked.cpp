// A static build links Qt printing in: this makes it known as the module it would otherwise
// load. The Qt platform's static link option names the symbol, so the linker keeps it.
#include "host/base/Modules.h"
#include "platforms/qt/QtPrintModule.h"

extern "C" {
extern const bool kel_linked_qt_print;
const bool kel_linked_qt_print = kel::RegisterLinkedModule("keldialogs_qt_print", &kel::qt::PrintModuleEntry);
}
