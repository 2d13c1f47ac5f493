// keldialogs: run, save and list the library's dialogs from the command line; the tour.
#include <iostream>
#include <string>
#include <vector>

#include "KELDialogs.h"
#include "KELDialogsVersion.h"
#include "apps/keldialogs/Runner.h"
#include "apps/keldialogs/Tour.h"
#include "host/Platform.h"
#include "platforms/Select.h"

namespace {
const char* kUsage =
    "usage:\n"
    "  keldialogs run CLASS [--set PROP=VALUE]... [--script FILE|-] [--platform NAME] [--show-secrets]\n"
    "  keldialogs run --form FILE --component NAME [--set PROP=VALUE]... [--script FILE|-] [--platform NAME]\n"
    "      [--show-secrets]   (passwords and access codes print as \"(secret)\" without it)\n"
    "  keldialogs save CLASS [--set PROP=VALUE]...\n"
    "  keldialogs list\n"
    "  keldialogs platforms\n"
    "  keldialogs tour [--shots DIR] [--platform NAME]\n"
    "  keldialogs --version\n"
    "exit status: 0 when Execute returned True, 1 when False, 2 for bad arguments or a failed script\n";
}

int Dispatch(std::vector<std::string> args);

int main(int argc, char** argv) {
  kel::RegisterKELClasses();
  const int status = Dispatch(std::vector<std::string>(argv + 1, argv + argc));
  // Take the platform down while the process is whole, not among the static destructors.
  kel::InstallPlatform(nullptr);
  return status;
}

int Dispatch(std::vector<std::string> args) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    return args.empty() ? kel::app::ExitUsage : 0;
  }
  if (args[0] == "--version") return std::cout << "keldialogs " << KEL_VERSION << "\n", 0;
  const std::string command = args[0];
  args.erase(args.begin());
  if (command == "run") return kel::app::RunCommand(args, std::cout, std::cerr);
  if (command == "save") return kel::app::SaveCommand(args, std::cout, std::cerr);
  if (command == "list") return kel::app::ListCommand(std::cout);
  if (command == "platforms") return std::cout << kel::platforms::Available() << "\n", 0;
  if (command == "tour") return kel::app::RunTour(args);
  std::cerr << "keldialogs: unknown command " << command << "\n" << kUsage;
  return kel::app::ExitUsage;
}
