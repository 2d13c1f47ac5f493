// A headless program of someone else's: asks for a password, answered by a scripted user.
#include <iostream>

#include "KELDialogs.h"
#include "KELDialogsVersion.h"
#include "host/scripting/ScriptedUser.h"
#include "platforms/Select.h"

int main() {
  kel::platforms::Install();
  bool accepted = false;
  {
    kel::TKELPasswordDlg password(nullptr);
    password.SetPassword("abc");
    kel::TScriptedUser user(kel::TScript().Type("abc").Key("Enter"));
    accepted = password.Execute();
    user.Finish();
  }
  kel::InstallPlatform(nullptr);
  std::cout << "keldialogs " << KEL_VERSION << " on " << kel::platforms::Available() << ": "
            << (accepted ? "accepted" : "refused") << "\n";
  return accepted ? 0 : 1;
}
