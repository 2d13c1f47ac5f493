// The entry of the shared module.
#include "data/postgres/PostgresDriver.h"

extern "C" [[gnu::visibility("default")]] const void* kel_module() { return kel::postgres::ModuleEntry(); }
