// keldialogs: run, save and list the library's dialogs from the command line; the tour.
#include <ostream>
#include <string>
#include <vector>

#include "KELDialogs.h"
#include "KELDialogsVersion.h"
#include "apps/keldialogs/Console.h"
#include "apps/keldialogs/DesignerCommands.h"
#include "apps/keldialogs/Runner.h"
#include "apps/keldialogs/Tour.h"
#include "data/Drivers.h"
#include "host/platform/Platform.h"
#include "platforms/Select.h"

#ifdef KEL_HAVE_DESIGNER_WINDOW
#include "apps/keldialogs/DesignerWindow.h"
#endif

namespace {
const char* kUsage =
    "usage:\n"
    "  keldialogs run CLASS [--set PROP=VALUE]... [--script FILE|-] [--platform NAME] [--handle EVENT]...\n"
    "      [--show-secrets]\n"
    "  keldialogs run --form FILE --component NAME [--set PROP=VALUE]... [--script FILE|-] [--platform NAME]\n"
    "      [--show-secrets]   (passwords and access codes print as \"(secret)\" without it)\n"
    "  keldialogs save CLASS [--set PROP=VALUE]...\n"
    "  keldialogs list\n"
    "  keldialogs platforms\n"
    "  keldialogs tour [--shots DIR] [--stops DIR] [--platform NAME]\n"
    "  keldialogs --version\n"
    "  --handle EVENT traces an event whose handler would change what the dialog does (OnPrinter,\n"
    "  OnInitPaintPage, OnPaintPage); without it such events stay unassigned\n"
    "exit status: 0 when Execute returned True, 1 when False, 2 for bad arguments or a failed script,\n"
    "  3 when an exception left Execute\n";

void Usage(std::ostream& out) {
  const std::string usage = kUsage;
  // The designer's usage is inserted just before the "exit status" paragraph, which kUsage always
  // contains.
  const size_t exitLine = usage.find("exit status");
  out << usage.substr(0, exitLine) << kel::app::DesignerUsage() << usage.substr(exitLine);
}
}  // namespace

// Declared ahead because main, defined first, calls it.
int Dispatch(std::vector<std::string> args);

// The designer's commands, or its window for a form file.
int Designer(const std::vector<std::string>& args) {
  // An empty argument list or a designer command goes to the command handler; only a single
  // non-command argument can open the window.
  if (args.empty() || kel::app::IsDesignerCommand(args[0]))
    return kel::app::DesignerCommand(args, kel::app::StdOut(), kel::app::StdErr());
#ifdef KEL_HAVE_DESIGNER_WINDOW
  if (args.size() == 1) return kel::app::RunDesignerWindow(args[0]);
#endif
  kel::app::StdErr() << "keldialogs designer: the designer window needs the qt platform and one form file\n";
  return kel::app::ExitUsage;
}

int main(int argc, char** argv) {
  kel::RegisterKELClasses();
  kel::data::InstallDrivers();
#ifdef KEL_HAVE_DESIGNER_WINDOW
  // Without the designer window the runner stays unset, and designer stops list components and
  // drop-down entries instead of taking a picture.
  kel::app::SetDesignerStopRunner(kel::app::DesignerTourStop);
#endif
  // argv[0], the program name, is left out.
  const int status = Dispatch(std::vector<std::string>(argv + 1, argv + argc));
  // Take the platform down while the process is whole, not among the static destructors.
  kel::InstallPlatform(nullptr);
  return status;
}

int Dispatch(std::vector<std::string> args) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    Usage(kel::app::StdOut());
    // A bare invocation is a usage error, while an explicit --help or -h exits 0.
    return args.empty() ? kel::app::ExitUsage : 0;
  }
  // The comma operator prints the version line, then returns 0.
  if (args[0] == "--version") return kel::app::StdOut() << "keldialogs " << KEL_VERSION << "\n", 0;
  const std::string command = args[0];
  // The command word is removed so each handler sees only its own arguments.
  args.erase(args.begin());
  // The runner prints without the standard streams: a run costs no more memory than the
  // dialog it shows.
  if (command == "run") return kel::app::RunCommand(args, kel::app::OutLines(), kel::app::ErrLines());
  if (command == "save") return kel::app::SaveCommand(args, kel::app::StdOut(), kel::app::StdErr());
  if (command == "list") return kel::app::ListCommand(kel::app::StdOut());
  if (command == "platforms") return kel::app::StdOut() << kel::platforms::Available() << "\n", 0;
  if (command == "tour") return kel::app::RunTour(args);
  if (command == "designer") return Designer(args);
  // Any other word is reported on stderr and followed by the full usage, ending with ExitUsage.
  kel::app::StdErr() << "keldialogs: unknown command " << command << "\n";
  Usage(kel::app::StdErr());
  return kel::app::ExitUsage;
}
