// Installs every database driver and picture decoder this build has, once at start-up.
#pragma once

namespace kel::data {

void InstallDrivers();

}  // namespace kel::data
