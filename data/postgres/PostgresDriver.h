// The PostgreSQL driver, through libpq: DatabaseName is a connection string, either a URI
// ("postgresql://user@host/db") or keyword=value pairs ("host=/run/db dbname=app user=login").
// A connection that the server dropped is made again before the next statement.
//
// It is the module "keldialogs_postgres": a shared object loaded on the first connection (see
// data/Drivers.cpp), or linked into a static program.
#pragma once
#include <memory>

#include "host/data/DBDriver.h"

namespace kel::postgres {

std::unique_ptr<TDBDriver> MakeDriver();

// The module's entry hands out a new driver, which the caller owns.
inline const void* ModuleEntry() { return MakeDriver().release(); }

}  // namespace kel::postgres
