// A headless program of someone else's: asks for a password, answered by a scripted user.
#include <KELDialogs/KELDialogs.h>
#include <KELDialogs/KELDialogsVersion.h>
#include <KELDialogs/host/scripting/ScriptedUser.h>
#include <KELDialogs/platforms/Select.h>

#include <iostream>
#include <string>

std::string PlatformsBuiltIn();  // short_form.cpp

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
  std::cout << "keldialogs " << KEL_VERSION << " on " << PlatformsBuiltIn() << ": "
            << (accepted ? "accepted" : "refused") << "\n";
  return accepted ? 0 : 1;
}
