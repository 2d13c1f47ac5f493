// Picks and installs the platform an application runs on.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "host/platform/Platform.h"

namespace kel::platforms {

// Installs the platform called `name` ("headless", or one registered, such as "qt"). An empty
// name takes KEL_PLATFORM; when that is unset, a registered platform that has a display to show
// windows on (qt when the program is built with it and a display is there), else headless.
// EInvalidOperation for a name this program does not know.
void Install(const std::string& name = "");
// The platforms this program has, comma-separated, headless first.
std::string Available();

// Makes a platform known by name. Platform libraries other than headless call it from a static
// initialiser, so that linking one is all a program does to offer it. `hasDisplay` says whether
// the platform can show windows to a person now (it is then the default). Returns true.
using PlatformFactory = std::function<std::unique_ptr<Platform>()>;
bool Register(const std::string& name, PlatformFactory make, std::function<bool()> hasDisplay = {});

}  // namespace kel::platforms

#ifdef KEL_HAVE_QT
// A program built with the Qt platform library (which defines KEL_HAVE_QT for it) refers to its
// registration here, so the linker keeps the library even where nothing else names it.
extern "C" const bool kel_qt_platform_registered;
namespace kel::platforms::detail {
[[gnu::used]] inline const bool* const KeepQtLinked = &kel_qt_platform_registered;
}
#endif
