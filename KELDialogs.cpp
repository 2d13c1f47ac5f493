#include "KELDialogs.h"

namespace kel {

void RegisterKELClasses() {
  for (const TClassInfo* info : {&TKELPasswordDlg::StaticClass(), &TKELQueryAccess::StaticClass(),
                                 &TKELShellAbout::StaticClass(), &TKELTipTricks::StaticClass()})
    RegisterClass(*info);
}

}  // namespace kel
