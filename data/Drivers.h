// Installs every database driver and picture decoder this build has, once at start-up. The
// database drivers are installed as stand-ins that load their modules on the first connection
// (a static build has the modules linked in), so no program pays for a database client library
// before it connects.
#pragma once

namespace kel::data {

void InstallDrivers();

}  // namespace kel::data
