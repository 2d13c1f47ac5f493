/*
 * Keeps a registry from platform name to a factory and an optional display check, filled by
 * Register and read by Install and Available. Install chooses a name from its argument, then the
 * KEL_PLATFORM variable, then the first registered platform whose check reports a display, falling
 * back to headless. The chosen platform is made and handed to InstallPlatform. Headless is never
 * stored in the registry: Install handles it by name, and Available names it first.
 */
#include "platforms/Select.h"

#include <cstdlib>
#include <map>

#include "host/base/Exceptions.h"
#include "platforms/headless/HeadlessPlatform.h"

namespace kel::platforms {

namespace {
struct Entry {
  PlatformFactory Make;
  std::function<bool()> HasDisplay;
};

// Built on first use: registrations run from other libraries' static initialisers.
std::map<std::string, Entry>& Registered() {
  static std::map<std::string, Entry> platforms;
  return platforms;
}
}  // namespace

bool Register(const std::string& name, PlatformFactory make, std::function<bool()> hasDisplay) {
  // Registering a name again replaces the earlier factory and check.
  Registered()[name] = {std::move(make), std::move(hasDisplay)};
  return true;
}

void Install(const std::string& name) {
  std::string chosen = name;
  if (chosen.empty()) {
    const char* env = std::getenv("KEL_PLATFORM");
    if (env && *env) {
      chosen = env;
    } else {
      // An application shows its windows where a person can see them.
      chosen = "headless";
      // std::map walks names in sorted order, so when several platforms report a display, the
      // alphabetically first is taken. An entry without a check is passed over.
      for (const auto& [platform, entry] : Registered())
        if (entry.HasDisplay && entry.HasDisplay()) {
          chosen = platform;
          break;
        }
    }
  }
  // Matched before the registry is searched, so headless needs no registration.
  if (chosen == "headless") {
    InstallPlatform(std::make_unique<HeadlessPlatform>());
    return;
  }
  const auto found = Registered().find(chosen);
  if (found == Registered().end())
    throw EInvalidOperation("unknown platform '" + chosen + "' (this build has: " + Available() + ")");
  InstallPlatform(found->second.Make());
}

std::string Available() {
  std::string names = "headless";
  for (const auto& [name, entry] : Registered()) names += ", " + name;
  return names;
}

}  // namespace kel::platforms
