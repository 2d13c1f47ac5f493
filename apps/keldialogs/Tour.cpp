#include "apps/keldialogs/Tour.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "KELDialogs.h"
#include "apps/keldialogs/Console.h"
#include "apps/keldialogs/DesignSession.h"
#include "apps/keldialogs/Execute.h"
#include "apps/keldialogs/SampleDatabase.h"
#include "apps/keldialogs/TourPaint.h"
#include "host/base/ScopeGuard.h"
#include "host/base/SysUtils.h"
#include "host/controls/Menus.h"
#include "host/data/DBDriver.h"
#include "host/formfiles/FormFiles.h"
#include "host/printing/Printers.h"
#include "host/scripting/ScriptedUser.h"
#include "host/system/SysCalls.h"
#include "platforms/Select.h"

#ifdef KEL_HAVE_QT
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
  // A stop may run a component of a form file (with the tables it refers to) instead of a
  // class, against the tour's sample database.
  fs::path FormFile;
  std::string Component, SampleDatabase;
  std::vector<std::pair<std::string, std::string>> Sets;
  // What the application's handler of an event does: set a property of the component.
  struct Reaction {
    std::string Event, Property, Value;
  };
  std::vector<Reaction> Reactions;
  std::vector<TPaintItem> Paints;  // the application's own sample page (TourPaint.h)
  // An application menu handed to the component's Menus: a group index, a caption, its items.
  struct AppMenu {
    int Group;
    std::vector<std::string> Captions;
  };
  std::vector<AppMenu> AppMenus;
  std::string Script;
  int ScriptLine = 0;
  int Verb = -1;  // run this verb of the component editor instead of Execute
  // How long a print job runs before its progress window shows (the printer's own delay when
  // none), so that a stop can show the window for a short text.
  std::optional<std::chrono::milliseconds> ProgressDelay;
  TDesignerStop Designer;  // a stop in the form designer instead of a dialog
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
    // %TOUR% is the folder of the stops, so that a stop can name the files beside it.
    for (size_t at; (at = line.find("%TOUR%")) != std::string::npos;)
      line.replace(at, 6, fs::absolute(file.parent_path()).string());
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
    } else if (word == "form") {
      stop.FormFile = file.parent_path() / rest;
    } else if (word == "component") {
      stop.Component = rest;
    } else if (word == "sample-database") {
      stop.SampleDatabase = rest;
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
    } else if (word == "paint") {
      try {
        stop.Paints.push_back(ParsePaintItem(rest));
      } catch (const EConvertError& e) {
        fail(e.what());
      }
    } else if (word == "appmenu") {
      // appmenu GROUP CAPTION|ITEM|ITEM...
      const size_t space2 = rest.find(' ');
      Stop::AppMenu menu{std::atoi(rest.substr(0, space2).c_str()), {}};
      std::stringstream captions(space2 == std::string::npos ? "" : rest.substr(space2 + 1));
      for (std::string c; std::getline(captions, c, '|');) menu.Captions.push_back(c);
      if (menu.Captions.size() < 2) fail("appmenu needs GROUP CAPTION|ITEM...");
      stop.AppMenus.push_back(std::move(menu));
    } else if (word == "printprogress") {
      if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos)
        fail("printprogress needs milliseconds");
      stop.ProgressDelay = std::chrono::milliseconds(std::stoi(rest));
    } else if (word == "verb") {
      if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos) fail("verb needs a number");
      stop.Verb = std::stoi(rest);
    } else if (word == "designer") {
      stop.Designer.FormFile = (file.parent_path() / rest).string();
    } else if (word == "database") {
      stop.Designer.Sql.push_back(rest);
    } else if (word == "select") {
      stop.Designer.Select = rest;
    } else if (word == "dropdown") {
      stop.Designer.DropDown = rest;
    } else if (word == "menueditor") {
      stop.Designer.MenuEditor = rest;
    } else if (word == "menuitem") {
      stop.Designer.MenuItem = rest;
    } else if (word == "script") {
      inScript = true;
      stop.ScriptLine = lineNo;
    } else {
      fail("unknown line '" + word + "'");
    }
  }
  if (stop.Class.empty() && stop.FormFile.empty() && stop.Designer.FormFile.empty())
    throw EFormFileError(file.filename().string() + ": no class, form or designer line", lineNo, 1);
  if (!stop.FormFile.empty() && stop.Component.empty())
    throw EFormFileError(file.filename().string() + ": a form needs a component line", lineNo, 1);
  return stop;
}

// The bytes of a stop's form file.
std::string ReadFormFile(const fs::path& file) { return ReadFileBytes(file.string()); }

std::string ArgsText(const std::vector<TEventArg>& args) {
  std::string out;
  for (const auto& a : args) out += (out.empty() ? "" : ", ") + a.Name + "=" + a.Json;
  return out;
}

// Runs one stop; returns false when it failed.
TDesignerStopRunner& DesignerRunner() {
  static TDesignerStopRunner runner;
  return runner;
}

// The designer stop without its window: the form file opens and the row's drop-down is listed.
void ListDesignerStop(const TDesignerStop& stop, std::ostream& out) {
  auto session = TDesignSession::Open(stop.FormFile);
  for (TComponent* c : session->Components()) out << "   component " << c->Name() << ": " << c->ClassName() << "\n";
  if (!stop.MenuEditor.empty()) {
    std::function<void(const TComponent*, int)> list = [&](const TComponent* parent, int depth) {
      for (TMenuItem* m : TDesignSession::MenuItems(parent)) {
        out << "   " << std::string(static_cast<size_t>(depth) * 2, ' ') << "menu item " << m->Name() << ": "
            << m->Caption() << " (group " << int{m->GroupIndex()} << ")\n";
        list(m, depth + 1);
      }
    };
    list(session->Find(stop.MenuEditor), 0);
  }
  if (stop.Select.empty()) return;
  for (const auto& row : session->Inspect(session->Find(stop.Select)))
    if (SameText(row.Path, stop.DropDown)) {
      out << "   row " << row.Path << " drop-down:";
      for (const auto& v : row.Values) out << " " << v;
      out << "\n";
      return;
    }
  throw EPropertyError(stop.Select + " has no row " + stop.DropDown);
}

bool RunDesignerStop(const Stop& stop, const fs::path& shots, bool pictures, std::ostream& out) {
  out << "\n== " << stop.Number << " " << (stop.Title.empty() ? "Form designer" : stop.Title) << " (designer)\n";
  // The stop's database and the form file that names it live in a folder of their own.
  const fs::path scratch = fs::temp_directory_path() / ("kel-designer-stop-" + std::to_string(::getpid()));
  TScopeGuard cleanup([&scratch] {
    std::error_code ec;
    fs::remove_all(scratch, ec);
  });
  try {
    LoadDesignPackage();
    TDesignerStop designer = stop.Designer;
    if (!designer.Sql.empty()) {
      fs::create_directories(scratch);
      const std::string database = (scratch / "designer.db").string();
      auto connection = ConnectDatabase("file:" + database + "?mode=rwc");
      for (const auto& sql : designer.Sql) connection->ExecSQL(sql);
      std::string form = ReadFormFile(designer.FormFile);
      for (size_t at; (at = form.find("$(DATABASE)")) != std::string::npos;) form.replace(at, 11, database);
      designer.FormFile = (scratch / fs::path(designer.FormFile).filename()).string();
      std::ofstream(designer.FormFile, std::ios::binary) << form;
    }
    if (pictures && DesignerRunner()) {
      const fs::path file = shots / (stop.Number + "-stop-01.png");
      DesignerRunner()(designer, file.string(), out);
      out << "   picture " << file.string() << "\n";
    } else {
      ListDesignerStop(designer, out);
    }
  } catch (const std::exception& e) {
    out << "   failed: " << e.what() << "\n";
    return false;
  }
  return true;
}

// Whether the stop's component is a dialog; prints why not.
bool IsStopDialog(TComponent& component, const std::string& what, std::ostream& out) {
  if (IsDialog(component)) return true;
  out << "   failed: " << what << " is not a dialog component\n";
  return false;
}

// The stop's component: made from its class, or found in its form file (after the sample
// database it names). Null after printing why, when there is none.
TComponent* MakeStopComponent(const Stop& stop, const std::string& what, std::unique_ptr<TComponent>& root,
                              std::ostream& out) {
  if (stop.FormFile.empty()) {
    const TClassInfo* classInfo = FindClass(stop.Class);
    if (!classInfo) {
      out << "   failed: no component class " << stop.Class << " is registered\n";
      return nullptr;
    }
    root.reset(dynamic_cast<TComponent*>(classInfo->Create(nullptr)));
  } else {
    try {
      if (!stop.SampleDatabase.empty()) {
        MakeSampleDatabase(stop.SampleDatabase);
        out << "   sample database " << stop.SampleDatabase << "\n";
      }
      root.reset(ReadComponent(ReadFormFile(stop.FormFile), nullptr));
      TComponent* component = SameText(root->Name(), stop.Component) ? root.get() : root->FindComponent(stop.Component);
      if (!component) throw EComponentError("the form has no component named " + stop.Component);
      return IsStopDialog(*component, what, out) ? component : nullptr;
    } catch (const std::exception& e) {
      out << "   failed: " << e.what() << "\n";
      return nullptr;
    }
  }
  return IsStopDialog(*root, what, out) ? root.get() : nullptr;
}

// The application's menus of the stop, built into `appMenu` and handed to the component.
void MergeAppMenus(const Stop& stop, TComponent& component, TMainMenu& appMenu, std::ostream& out) {
  for (const auto& m : stop.AppMenus) {
    auto* top = new TMenuItem(&appMenu);
    top->SetCaption(m.Captions[0]);
    top->SetGroupIndex(static_cast<uint8_t>(m.Group));
    for (size_t i = 1; i < m.Captions.size(); ++i) {
      auto* item = new TMenuItem(&appMenu);
      item->SetCaption(m.Captions[i]);
      item->SetOnClick([&out, what = m.Captions[0] + " " + m.Captions[i]](TObject*) {
        out << "   application menu " << what << " chosen\n";
      });
      top->Add(item);
    }
    appMenu.Items()->Add(top);
  }
  if (stop.AppMenus.empty()) return;
  const TPropInfo* menus = component.ClassType().FindProperty("Menus");
  if (!menus || !menus->SetObj) throw EInvalidOperation(stop.Class + " takes no application menu");
  menus->SetObj(component, &appMenu);
  out << "   application menu with " << stop.AppMenus.size() << " item(s) merged\n";
}

// Every published event of the component is traced; the stop's reactions act as its handlers.
// Events whose handler would change the dialog are traced only when the stop reacts to them.
void TraceEvents(const Stop& stop, TComponent& component, std::ostream& out) {
  auto reacts = [&](const std::string& event) {
    return std::any_of(stop.Reactions.begin(), stop.Reactions.end(),
                       [&](const Stop::Reaction& r) { return SameText(r.Event, event); });
  };
  for (const TPropInfo* p : component.ClassType().Properties())
    if (p->Kind == TTypeKind::Method && p->Bind && (!p->ChangesBehaviourFlag || reacts(p->Name)))
      p->Bind(component, *p, [&stop, &component, &out](const std::string& event, const std::vector<TEventArg>& args) {
        out << "   event " << event << "(" << ArgsText(args) << ")\n";
        for (const auto& r : stop.Reactions)
          if (SameText(r.Event, event)) {
            out << "   handler sets " << r.Property << "=" << r.Value << "\n";
            SetPropertyText(component, r.Property, r.Value);
          }
      });
}

// Keeps the window on screen, answering the desktop (screen readers included), until a line
// arrives on standard input.
void Hold(std::ostream& out) {
  out << "   hold" << std::endl;
  for (;;) {
    CurrentPlatform().Settle();
    pollfd in{0, POLLIN, 0};
    if (poll(&in, 1, 20) <= 0) continue;
    char c = 0;
    while (read(0, &c, 1) == 1 && c != '\n') {
    }
    return;
  }
}

// The scripted user of the stop, telling each window it acts in (and, with pictures, showing it;
// with `hold`, keeping each new window until told to go on).
std::unique_ptr<TScriptedUser> StopUser(const Stop& stop, const fs::path& shots, bool pictures, bool hold,
                                        std::ostream& out) {
  TScript script = TScript::Parse(stop.Script);
  for (auto& step : script.Steps) step.Line += stop.ScriptLine;
  auto user = std::make_unique<TScriptedUser>(std::move(script));
  user->OnStep = [&stop, shots, pictures, hold, &out, picture = 0, lastWindow = static_cast<const TForm*>(nullptr),
                  lastCaption = std::string()](const TScriptStep& step, TForm& window) mutable {
    if (&window != lastWindow || window.Caption() != lastCaption) {
      out << "   window " << DescribeForm(window) << "\n";
      if (hold && &window != lastWindow) Hold(out);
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
  return user;
}

// What the stop does with the component: a verb of its component editor, or Execute.
void ActOnComponent(const Stop& stop, TComponent& component, std::ostream& out) {
  if (stop.Verb >= 0) {
    // What the designer's context menu does with the component.
    LoadDesignPackage();
    auto editor = GetComponentEditor(&component, nullptr);
    out << "   verb " << stop.Verb << " " << JsonQuote(editor->GetVerb(stop.Verb)) << "\n";
    editor->ExecuteVerb(stop.Verb);
  } else {
    const bool result = *ExecuteDialog(component);
    out << "   result " << (result ? "true" : "false") << "\n";
  }
}

// The first page of what the stop printed to `printout`, as a picture beside the others.
void PicturePrintout(const Stop& stop, const fs::path& shots, const fs::path& printout, std::ostream& out) {
  const fs::path page = shots / (stop.Number + "-printed-page");
  const std::string command = "pdftoppm -png -r 60 -singlefile '" + printout.string() + "' '" + page.string() + "'";
  if (std::system(command.c_str()) == 0) {
    out << "   picture " << page.string() << ".png (the printed page)\n";
    fs::remove(printout);
  }
}

bool RunStop(const Stop& stop, const fs::path& shots, bool pictures, bool hold, std::ostream& out) {
  if (!stop.Designer.FormFile.empty()) return RunDesignerStop(stop, shots, pictures, out);
  const std::string what =
      stop.FormFile.empty() ? stop.Class : stop.Component + " of " + stop.FormFile.filename().string();
  out << "\n== " << stop.Number << " " << (stop.Title.empty() ? what : stop.Title) << " (" << what << ")\n";
  std::unique_ptr<TComponent> root;
  TComponent* component = MakeStopComponent(stop, what, root, out);
  if (!component) return false;
  ClearSysCalls();
  auto previousListener = SetSysCallListener([&](const TSysCall& call) { out << "   call " << call.Json() << "\n"; });
  TScopeGuard restore([&] { SetSysCallListener(std::move(previousListener)); });
  TMainMenu appMenu(nullptr);
  try {
    MergeAppMenus(stop, *component, appMenu, out);
    for (const auto& [name, value] : stop.Sets) {
      SetPropertyText(*component, name, value);
      out << "   set " << name << "=" << value << "\n";
    }
    TraceEvents(stop, *component, out);
    if (!stop.Paints.empty()) AssignSamplePage(*component, stop.Paints, out);
    std::unique_ptr<TScriptedUser> user = StopUser(stop, shots, pictures, hold, out);
    // What a stop prints goes to a PDF beside its pictures, where the platform offers that
    // printer; its first page becomes a picture too.
    const fs::path printout = shots / (stop.Number + "-printout.pdf");
    if (pictures && Printer()->Printers()->IndexOf("PDF file") >= 0)
      Printer()->SetPrinter("PDF file", "pdf", printout.string().c_str(), 0);
    // The printer is asked only by a stop that changes it (on Qt its first use loads printing).
    std::optional<std::chrono::milliseconds> delayBefore;
    TScopeGuard restoreDelay([&delayBefore] {
      if (delayBefore) Printer()->SetProgressDelay(*delayBefore);
    });
    if (stop.ProgressDelay) {
      delayBefore = Printer()->ProgressDelay();
      Printer()->SetProgressDelay(*stop.ProgressDelay);
    }
    ActOnComponent(stop, *component, out);
    user->Finish();
    if (pictures && fs::exists(printout)) PicturePrintout(stop, shots, printout, out);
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
  out << "usage: keldialogs tour [--platform NAME] [--shots DIR] [--stops DIR] [--hold]\n"
         "  Runs every stop of the tour (a *.tour file) with its scripted user, prints what happens\n"
         "  and, on the qt platform, writes a picture of the active window before every step.\n"
         "  --platform  headless or qt (default qt when this build has it; offscreen without a display)\n"
         "  --shots     folder for the pictures (default out/tour)\n"
         "  --stops     folder of the *.tour files (default the source tree's, else the installed one)\n"
         "  --hold      prints \"hold\" when a window first shows and keeps it on screen until a line\n"
         "              arrives on standard input (for tools that inspect the windows)\n";
}

}  // namespace

void SetDesignerStopRunner(TDesignerStopRunner runner) { DesignerRunner() = std::move(runner); }

int RunTour(const std::vector<std::string>& args) {
  const std::string available = platforms::Available();
  std::string platform = available.find("qt") != std::string::npos ? "qt" : "headless";
  fs::path shots = "out/tour", stops = DefaultStops();
  bool hold = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw EInvalidOperation(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      Usage(StdOut());
      return 0;
    } else if (a == "--platform") {
      platform = value();
    } else if (a == "--shots") {
      shots = value();
    } else if (a == "--stops") {
      stops = value();
    } else if (a == "--hold") {
      hold = true;
    } else {
      Usage(StdErr());
      StdErr() << "keldialogs tour: unknown argument " << a << "\n";
      return 2;
    }
  }
  try {
    platforms::Install(platform);
  } catch (const std::exception& e) {
    StdErr() << "keldialogs tour: " << e.what() << "\n";
    return 2;
  }
  RegisterKELClasses();
  const bool pictures = CurrentPlatform().Name() == "qt";
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(stops, ec))
    if (entry.path().extension() == ".tour") files.push_back(entry.path());
  if (ec || files.empty()) {
    StdErr() << "keldialogs tour: no *.tour files in " << stops.string() << (ec ? ": " + ec.message() : "") << "\n";
    return 2;
  }
  std::sort(files.begin(), files.end());
  if (pictures) {
    fs::create_directories(shots, ec);
    if (ec) {
      StdErr() << "keldialogs tour: cannot create " << shots.string() << ": " << ec.message() << "\n";
      return 2;
    }
  }
  StdOut() << "Tour of " << files.size() << " stop(s) on the " << CurrentPlatform().Name() << " platform"
           << (pictures ? ", pictures in " + shots.string() : std::string(", without pictures")) << "\n";
  int failed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    try {
      if (!RunStop(ReadStop(files[i], static_cast<int>(i + 1)), shots, pictures, hold, StdOut())) ++failed;
    } catch (const std::exception& e) {
      StdOut() << "\n== " << files[i].filename().string() << "\n   failed: " << e.what() << "\n";
      ++failed;
    }
  }
  StdOut() << "\n"
           << files.size() - static_cast<size_t>(failed) << " of " << files.size() << " stop(s) ran as scripted\n";
  return failed ? 1 : 0;
}

}  // namespace kel::app
