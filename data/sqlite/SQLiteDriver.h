// The SQLite driver: DatabaseName is the path of a database file (or a "file:" URI, for
// instance with "?mode=ro"). The file must exist; it is never created behind the caller's back.
#pragma once

namespace kel::sqlite {

// Makes the driver available to every TTable.
void Register();

}  // namespace kel::sqlite
