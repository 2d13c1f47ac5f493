// Picks and installs the platform an application runs on.
#pragma once
#include <string>

namespace kel::platforms {

// Installs the platform called `name` ("headless" or "qt"); an empty name takes KEL_PLATFORM,
// and when that is unset qt if this build has it and a display is there, headless otherwise.
// EInvalidOperation for a name this build does not know.
void Install(const std::string& name = "");
// The platforms this build has.
std::string Available();

}  // namespace kel::platforms
