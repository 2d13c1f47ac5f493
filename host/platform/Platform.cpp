/*
 * Keeps the one installed platform in a function-local static, so it exists on first use.
 * CurrentPlatform throws EInvalidOperation while none is installed, and InstallPlatform swaps in a
 * replacement and hands back the previous one.
 */
#include "host/platform/Platform.h"

#include "host/base/Exceptions.h"

namespace kel {

namespace {
std::unique_ptr<Platform>& Installed() {
  static std::unique_ptr<Platform> platform;
  return platform;
}
}  // namespace

Platform& CurrentPlatform() {
  if (!Installed()) throw EInvalidOperation("no platform is installed; call kel::platforms::Install() at start-up");
  return *Installed();
}

bool Platform::ThemeIcon(const std::string&, int, TIcon&) { return false; }

bool PlatformInstalled() { return Installed() != nullptr; }

std::unique_ptr<Platform> InstallPlatform(std::unique_ptr<Platform> platform) {
  std::swap(Installed(), platform);
  return platform;
}

}  // namespace kel
