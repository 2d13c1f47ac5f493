// The sample database of the tour: a SQLite file with a table of users (names, passwords,
// notes and a photo), made afresh each time.
#pragma once
#include <string>

namespace kel::app {

// Writes the sample database to `path` (its folder is created); replaces an older one.
void MakeSampleDatabase(const std::string& path);

}  // namespace kel::app
