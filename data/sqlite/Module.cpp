// The entry of the shared module.
#include "data/sqlite/SQLiteDriver.h"

extern "C" [[gnu::visibility("default")]] const void* kel_module() { return kel::sqlite::ModuleEntry(); }
