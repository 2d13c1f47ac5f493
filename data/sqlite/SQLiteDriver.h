// The SQLite driver: DatabaseName is the path of a database file (or a "file:" URI, for
// instance with "?mode=ro"). The file must exist; it is never created behind the caller's back.
//
// It is the module "keldialogs_sqlite": a shared object loaded on the first connection (see
// data/Drivers.cpp), or linked into a static program.
#pragma once
#include <memory>

#include "host/data/DBDriver.h"

namespace kel::sqlite {

std::unique_ptr<TDBDriver> MakeDriver();

// The module's entry hands out a new driver, which the caller owns.
inline const void* ModuleEntry() { return MakeDriver().release(); }

}  // namespace kel::sqlite
