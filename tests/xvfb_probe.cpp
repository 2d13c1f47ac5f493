// Shows the shell about box on the Qt platform with no script: only real input from outside
// (the X server's) can close it. Prints the system calls it made and the result.
#include <iostream>

#include "KELDialogs.h"
#include "host/SysCalls.h"
#include "platforms/Select.h"

int main() {
  try {
    kel::platforms::Install("qt");
    kel::RegisterKELClasses();
    kel::TKELShellAbout about(nullptr);
    about.SetTitleLine("Xvfb probe");
    about.SetFirstLine("Real windows");
    about.SetInfoLine("Closed by a real key press or click.");
    const bool result = about.Execute();
    for (const auto& call : kel::RecordedSysCalls()) std::cout << call.Json() << "\n";
    std::cout << "result " << (result ? "true" : "false") << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "xvfb_probe: " << e.what() << "\n";
    return 1;
  }
}
