// Testing code that calls a blocking dialog: a scripted user answers it.
#include <KELDialogs/KELDialogs.h>
#include <KELDialogs/host/platform/Platform.h>
#include <KELDialogs/host/scripting/ScriptedUser.h>
#include <KELDialogs/platforms/Select.h>

#include <iostream>

int main() {
  kel::platforms::Install("headless");
  kel::TKELPasswordDlg password(nullptr);
  password.SetPassword("abc");
  password.SetOnRetry([](kel::TObject*, int left) { std::cout << left << " attempts left\n"; });
  bool accepted = false;
  {
    kel::TScriptedUser user(kel::TScript().Type("abd").Key("Enter").Type("abc").Key("Enter"));
    accepted = password.Execute();
    user.Finish();  // fails if steps were left over
  }
  std::cout << (accepted ? "accepted\n" : "refused\n");
  kel::InstallPlatform(nullptr);
  return accepted ? 0 : 1;
}
