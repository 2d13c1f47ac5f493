// A static build links the driver in: this makes it known as the module it would otherwise load.
// The data library's static link option names the symbol, so the linker keeps it.
#include "data/postgres/PostgresDriver.h"
#include "host/base/Modules.h"

extern "C" {
extern const bool kel_linked_postgres;
const bool kel_linked_postgres = kel::RegisterLinkedModule("keldialogs_postgres", &kel::postgres::ModuleEntry);
}
