#include "KELDialogs.h"

namespace kel {

void RegisterKELClasses() {
  for (const TClassInfo* info : {&TKELFolderBrowser::StaticClass(), &TKELShellAbout::StaticClass()}) RegisterClass(*info);
}

}  // namespace kel
