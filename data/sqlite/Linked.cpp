// A static build links the driver in: this makes it known as the module it would otherwise load.
// The data library's static link option names the symbol, so the linker keeps it.
#include "data/sqlite/SQLiteDriver.h"
#include "host/base/Modules.h"

extern "C" {
extern const bool kel_linked_sqlite;
const bool kel_linked_sqlite = kel::RegisterLinkedModule("keldialogs_sqlite", &kel::sqlite::ModuleEntry);
}
