#include "KELDialogs.h"

namespace kel {

void RegisterKELClasses() {
  for (const TClassInfo* info : {&TKELShellAbout::StaticClass(), &TKELTipTricks::StaticClass()}) RegisterClass(*info);
}

}  // namespace kel
