// The PostgreSQL driver, through libpq: DatabaseName is a connection string, either a URI
// ("postgresql://user@host/db") or keyword=value pairs ("host=/run/db dbname=app user=login").
// A connection that the server dropped is made again before the next statement.
#pragma once

namespace kel::postgres {

// Makes the driver available to every TTable.
void Register();

}  // namespace kel::postgres
