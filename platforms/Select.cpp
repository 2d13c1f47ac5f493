#include "platforms/Select.h"

#include <cstdlib>
#include <map>

#include "host/Exceptions.h"
#include "platforms/headless/HeadlessPlatform.h"

namespace kel::platforms {

namespace {
// Built on first use: registrations run from other libraries' static initialisers.
std::map<std::string, PlatformFactory>& Registered() {
  static std::map<std::string, PlatformFactory> platforms;
  return platforms;
}
}  // namespace

bool Register(const std::string& name, PlatformFactory make) {
  Registered()[name] = std::move(make);
  return true;
}

void Install(const std::string& name) {
  std::string chosen = name;
  if (chosen.empty()) {
    const char* env = std::getenv("KEL_PLATFORM");
    if (env && *env)
      chosen = env;
    else
#ifdef KEL_HAVE_QT
      // An application shows its windows where a person can see them.
      chosen = QtDisplayAvailable() ? "qt" : "headless";
#else
      chosen = "headless";
#endif
  }
  if (chosen == "headless") {
    InstallPlatform(std::make_unique<HeadlessPlatform>());
    return;
  }
  const auto found = Registered().find(chosen);
  if (found == Registered().end())
    throw EInvalidOperation("unknown platform '" + chosen + "' (this build has: " + Available() + ")");
  InstallPlatform(found->second());
}

std::string Available() {
  std::string names = "headless";
  for (const auto& [name, make] : Registered()) names += ", " + name;
  return names;
}

}  // namespace kel::platforms
