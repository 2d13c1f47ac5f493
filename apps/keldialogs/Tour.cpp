#include "apps/keldialogs/Tour.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "KELDialogs.h"
#include "host/FormFiles.h"
#include "host/ScriptedUser.h"
#include "host/SysCalls.h"
#include "platforms/Select.h"

#ifdef KEL_HAVE_QT
#include "host/ScopeGuard.h"
#include "platforms/qt/Screenshot.h"
#endif

#ifndef KEL_TOUR_DIR
#define KEL_TOUR_DIR "tour"
#endif
#ifndef KEL_INSTALLED_TOUR_DIR
#define KEL_INSTALLED_TOUR_DIR "share/keldialogs/tour"
#endif

namespace kel::app {

namespace fs = std::filesystem;

namespace {

struct Stop {
  fs::path File;
  std::string Number;  // the file's leading digits, which name its pictures
  std::string Title, Class;
  std::vector<std::pair<std::string, std::string>> Sets;
  // What the application's handler of an event does: set a property of the component.
  struct Reaction {
    std::string Event, Property, Value;
  };
  std::vector<Reaction> Reactions;
  std::string Script;
  int ScriptLine = 0;
};

Stop ReadStop(const fs::path& file, int position) {
  std::ifstream in(file);
  if (!in) throw EInOutError("cannot read " + file.string());
  Stop stop;
  stop.File = file;
  const std::string name = file.filename().string();
  size_t digits = 0;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", position);
  stop.Number = digits ? name.substr(0, digits) : buf;
  bool inScript = false;
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (inScript) {
      stop.Script += line + "\n";
      continue;
    }
    auto fail = [&](const std::string& why) { throw EFormFileError(file.filename().string() + ": " + why, lineNo, 1); };
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "title") {
      stop.Title = rest;
    } else if (word == "class") {
      stop.Class = rest;
    } else if (word == "set") {
      const size_t eq = rest.find('=');
      if (eq == std::string::npos) fail("set needs Name=Value");
      stop.Sets.emplace_back(rest.substr(0, eq), rest.substr(eq + 1));
    } else if (word == "on") {
      // on EVENT set NAME=VALUE
      const size_t space2 = rest.find(' ');
      const std::string event = rest.substr(0, space2);
      const std::string action = space2 == std::string::npos ? "" : rest.substr(space2 + 1);
      const size_t eq = action.find('=');
      if (event.empty() || action.rfind("set ", 0) != 0 || eq == std::string::npos)
        fail("on needs EVENT set Name=Value");
      stop.Reactions.push_back({event, action.substr(4, eq - 4), action.substr(eq + 1)});
    } else if (word == "script") {
      inScript = true;
      stop.ScriptLine = lineNo;
    } else {
      fail("unknown line '" + word + "'");
    }
  }
  if (stop.Class.empty()) throw EFormFileError(file.filename().string() + ": no class line", lineNo, 1);
  return stop;
}

std::string ArgsText(const std::vector<TEventArg>& args) {
  std::string out;
  for (const auto& a : args) out += (out.empty() ? "" : ", ") + a.Name + "=" + a.Json;
  return out;
}

// Runs one stop; returns false when it failed.
bool RunStop(const Stop& stop, const fs::path& shots, bool pictures, std::ostream& out) {
  out << "\n== " << stop.Number << " " << (stop.Title.empty() ? stop.Class : stop.Title) << " (" << stop.Class << ")\n";
  const TClassInfo* info = FindClass(stop.Class);
  if (!info) {
    out << "   failed: no component class " << stop.Class << " is registered\n";
    return false;
  }
  std::unique_ptr<TComponent> component(dynamic_cast<TComponent*>(info->Create(nullptr)));
  auto* dialog = dynamic_cast<TKELDialogComponent*>(component.get());
  if (!dialog) {
    out << "   failed: " << stop.Class << " is not a dialog component\n";
    return false;
  }
  ClearSysCalls();
  int picture = 0;
  const TForm* lastWindow = nullptr;
  std::string lastCaption;
  auto previousListener = SetSysCallListener([&](const TSysCall& call) { out << "   call " << call.Json() << "\n"; });
  TScopeGuard restore([&] { SetSysCallListener(std::move(previousListener)); });
  try {
    for (const auto& [name, value] : stop.Sets) {
      SetPropertyText(*component, name, value);
      out << "   set " << name << "=" << value << "\n";
    }
    // Every published event of the component is traced; the stop's reactions act as its handlers.
    for (const TPropInfo* p : info->Properties())
      if (p->Kind == TTypeKind::Method && p->Bind)
        p->Bind(*component, *p, [&](const std::string& event, const std::vector<TEventArg>& args) {
          out << "   event " << event << "(" << ArgsText(args) << ")\n";
          for (const auto& r : stop.Reactions)
            if (SameText(r.Event, event)) {
              out << "   handler sets " << r.Property << "=" << r.Value << "\n";
              SetPropertyText(*component, r.Property, r.Value);
            }
        });
    TScript script = TScript::Parse(stop.Script);
    for (auto& step : script.Steps) step.Line += stop.ScriptLine;
    TScriptedUser user(std::move(script));
    user.OnStep = [&](const TScriptStep& step, TForm& window) {
      if (&window != lastWindow || window.Caption() != lastCaption) {
        out << "   window " << DescribeForm(window) << "\n";
        lastWindow = &window, lastCaption = window.Caption();
      }
      if (pictures) {
#ifdef KEL_HAVE_QT
        char name[64];
        std::snprintf(name, sizeof name, "%s-stop-%02d.png", stop.Number.c_str(), ++picture);
        const fs::path file = shots / name;
        SaveFormScreenshot(window, file.string());
        out << "   picture " << file.string() << "\n";
#endif
      }
      out << "   step " << step.Describe(window) << "\n";
    };
    const bool result = dialog->Execute();
    out << "   result " << (result ? "true" : "false") << "\n";
    user.Finish();
  } catch (const std::exception& e) {
    out << "   failed: " << e.what() << "\n";
    return false;
  }
  return true;
}

// The source tree's stops when this program runs where it was built, else the installed ones.
fs::path DefaultStops() {
  std::error_code ec;
  if (fs::is_directory(KEL_TOUR_DIR, ec)) return KEL_TOUR_DIR;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(KEL_TOUR_DIR) : exe.parent_path().parent_path() / KEL_INSTALLED_TOUR_DIR;
}

void Usage(std::ostream& out) {
  out << "usage: keldialogs tour [--platform NAME] [--shots DIR] [--stops DIR]\n"
         "  Runs every stop of the tour (a *.tour file) with its scripted user, prints what happens\n"
         "  and, on the qt platform, writes a picture of the active window before every step.\n"
         "  --platform  headless or qt (default qt when this build has it; offscreen without a display)\n"
         "  --shots     folder for the pictures (default out/tour)\n"
         "  --stops     folder of the *.tour files (default the source tree's, else the installed one)\n";
}

}  // namespace

int RunTour(const std::vector<std::string>& args) {
  const std::string available = platforms::Available();
  std::string platform = available.find("qt") != std::string::npos ? "qt" : "headless";
  fs::path shots = "out/tour", stops = DefaultStops();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw EInvalidOperation(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      Usage(std::cout);
      return 0;
    } else if (a == "--platform") {
      platform = value();
    } else if (a == "--shots") {
      shots = value();
    } else if (a == "--stops") {
      stops = value();
    } else {
      Usage(std::cerr);
      std::cerr << "keldialogs tour: unknown argument " << a << "\n";
      return 2;
    }
  }
  try {
    platforms::Install(platform);
  } catch (const std::exception& e) {
    std::cerr << "keldialogs tour: " << e.what() << "\n";
    return 2;
  }
  RegisterKELClasses();
  const bool pictures = CurrentPlatform().Name() == "qt";
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(stops, ec))
    if (entry.path().extension() == ".tour") files.push_back(entry.path());
  if (ec || files.empty()) {
    std::cerr << "keldialogs tour: no *.tour files in " << stops.string() << (ec ? ": " + ec.message() : "") << "\n";
    return 2;
  }
  std::sort(files.begin(), files.end());
  if (pictures) {
    fs::create_directories(shots, ec);
    if (ec) {
      std::cerr << "keldialogs tour: cannot create " << shots.string() << ": " << ec.message() << "\n";
      return 2;
    }
  }
  std::cout << "Tour of " << files.size() << " stop(s) on the " << CurrentPlatform().Name() << " platform"
            << (pictures ? ", pictures in " + shots.string() : std::string(", without pictures")) << "\n";
  int failed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    try {
      if (!RunStop(ReadStop(files[i], static_cast<int>(i + 1)), shots, pictures, std::cout)) ++failed;
    } catch (const std::exception& e) {
      std::cout << "\n== " << files[i].filename().string() << "\n   failed: " << e.what() << "\n";
      ++failed;
    }
  }
  std::cout << "\n"
            << files.size() - static_cast<size_t>(failed) << " of " << files.size() << " stop(s) ran as scripted\n";
  return failed ? 1 : 0;
}

}  // namespace kel::app
