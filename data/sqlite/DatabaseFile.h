// Whether a database name is an SQLite database file. Built into the data library, so that the
// driver's module is loaded only for a name that is one.
#pragma once
#include <string>

#include "host/base/SysUtils.h"

namespace kel::sqlite {

// A file path or a "file:" URI, as a fallback (1). A name in another driver's form ("key=value",
// "scheme://") is no file unless a file has that name: it is refused as such, not opened and
// quoted.
inline int ClaimsDatabaseFile(const std::string& name) {
  if (name.empty()) return 0;
  if (name.rfind("file:", 0) == 0) return 1;
  const bool connectionString = name.find('=') != std::string::npos || name.find("://") != std::string::npos;
  return connectionString && !FileExists(name) ? 0 : 1;
}

}  // namespace kel::sqlite
