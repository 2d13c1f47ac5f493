// Picks and installs the platform an application runs on.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "host/Platform.h"

namespace kel::platforms {

<<<<<<< HEAD
// Installs the platform called `name` ("headless" or "qt"); an empty name takes KEL_PLATFORM,
// and when that is unset qt if this build has it and a display is there, headless otherwise.
// EInvalidOperation for a name this build does not know.
=======
// Installs the platform called `name` ("headless", or one registered, such as "qt"); an empty
// name takes KEL_PLATFORM, and headless when that is unset. EInvalidOperation for a name this
// program does not know.
>>>>>>> main
void Install(const std::string& name = "");
// The platforms this program has, comma-separated, headless first.
std::string Available();

// Makes a platform known by name. Platform libraries other than headless call it from a static
// initialiser, so that linking one is all a program does to offer it. Returns true.
using PlatformFactory = std::function<std::unique_ptr<Platform>()>;
bool Register(const std::string& name, PlatformFactory make);

}  // namespace kel::platforms

#ifdef KEL_HAVE_QT
// A program built with the Qt platform library (which defines KEL_HAVE_QT for it) refers to its
// registration here, so the linker keeps the library even where nothing else names it.
extern "C" const bool kel_qt_platform_registered;
namespace kel::platforms::detail {
[[gnu::used]] inline const bool* const KeepQtLinked = &kel_qt_platform_registered;
}
#endif
