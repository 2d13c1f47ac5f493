// The README's example: show the about box, in a real window when there is a display.
#include <KELDialogs/KELDialogs.h>
#include <KELDialogs/host/platform/Platform.h>
#include <KELDialogs/platforms/Select.h>

int main() {
  kel::platforms::Install();  // qt when there is a display, else headless (KEL_PLATFORM overrides)
  kel::TKELShellAbout about(nullptr);
  about.SetTitleLine("My Program");
  about.SetFirstLine("My Program 1.0");
  about.SetInfoLine("Thanks for using it.");
  about.SetSound(kel::bAsterix);
  const bool shown = about.Execute();  // shows the box until the user closes it
  kel::InstallPlatform(nullptr);
  return shown ? 0 : 1;
}
