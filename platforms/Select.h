// Picks and installs the platform an application runs on.
#pragma once
#include <string>

namespace kel::platforms {

// Installs the platform called `name` ("headless" or "qt"); an empty name takes KEL_PLATFORM,
// and headless when that is unset. EInvalidOperation for a name this build does not know.
void Install(const std::string& name = "");
// The platforms this build has.
std::string Available();

}  // namespace kel::platforms
