// The README's example: show the about box; KEL_PLATFORM=qt shows a real window.
#include "KELDialogs.h"
#include "host/Platform.h"
#include "platforms/Select.h"

int main() {
  kel::platforms::Install();  // headless, or what KEL_PLATFORM names ("qt")
  kel::TKELShellAbout about(nullptr);
  about.SetTitleLine("My Program");
  about.SetFirstLine("My Program 1.0");
  about.SetInfoLine("Thanks for using it.");
  about.SetSound(kel::bAsterix);
  const bool shown = about.Execute();  // shows the box until the user closes it
  kel::InstallPlatform(nullptr);
  return shown ? 0 : 1;
}
