#include "platforms/Select.h"

#include <cstdlib>

#include "host/Exceptions.h"
#include "platforms/headless/HeadlessPlatform.h"

#ifdef KEL_HAVE_QT
#include "platforms/qt/QtPlatform.h"
#endif

namespace kel::platforms {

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
#ifdef KEL_HAVE_QT
  if (chosen == "qt") {
    InstallPlatform(MakeQtPlatform());
    return;
  }
#endif
  throw EInvalidOperation("unknown platform '" + chosen + "' (this build has: " + Available() + ")");
}

std::string Available() {
#ifdef KEL_HAVE_QT
  return "headless, qt";
#else
  return "headless";
#endif
}

}  // namespace kel::platforms
