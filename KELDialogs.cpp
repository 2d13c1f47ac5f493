#include "KELDialogs.h"

namespace kel {

void RegisterKELClasses() {
  // In palette order.
  for (const TClassInfo* info :
       {&TKELPasswordDlg::StaticClass(), &TKELFolderBrowser::StaticClass(), &TKELQueryAccess::StaticClass(),
        &TKELShellAbout::StaticClass(), &TKELTipTricks::StaticClass(), &TKELPageSetupDialog::StaticClass()})
    RegisterClass(*info);
}

}  // namespace kel
