// Installs every database driver and picture decoder this build has, once at start-up. The
// PostgreSQL driver is installed as a stand-in that loads its module on the first connection
// (a static build has the module linked in), so no program pays for libpq before it connects.
#pragma once

namespace kel::data {

void InstallDrivers();

}  // namespace kel::data
