/*
 * Runs the designer's subcommands on a form file and prints JSON lines. DesignerCommand parses the
 * options, installs a platform when needed, loads the design package and dispatches on the command
 * word. Most handlers open a TDesignSession and find the named component (palette needs neither).
 * inspect, verbs and menu only print, while add, set, delete, additem and moveitem edit and then
 * save. verb, run and edit go through RunAction, which answers dialogs from a script and prints
 * each system call and event through the component's TSecrets. Any failure becomes one line on the
 * error stream and ExitUsage.
 */
#include "apps/keldialogs/DesignerCommands.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>

#include "KELDialogs.h"
#include "apps/keldialogs/DesignSession.h"
#include "apps/keldialogs/Runner.h"
#include "apps/keldialogs/Secrets.h"
#include "host/base/ScopeGuard.h"
#include "host/graphics/Graphics.h"
#include "host/platform/Platform.h"
#include "host/scripting/ScriptedUser.h"
#include "host/system/SysCalls.h"
#include "platforms/Select.h"

namespace kel::app {

namespace {

// Everything the command line can give; an empty string means the option was absent, and Sets
// keeps every --set in the order given, each split by ParseSetting.
struct Options {
  std::string Command, Argument, FormFile, ComponentName, Property, ScriptFile, PlatformName, Parent, Index;
  std::vector<std::pair<std::string, std::string>> Sets;
};

// An option that takes a value consumes the next argument whatever it is, so "--form --component"
// makes "--component" the form file. A lone "-" counts as positional: the first positional is the
// command, the second its argument, and a third is refused. A repeated option keeps its last
// value, except --set, which accumulates.
Options Parse(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances i past the value, so the loop does not read it again; a flag given last has no
    // value and is refused.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--form") {
      o.FormFile = value();
    } else if (a == "--component") {
      o.ComponentName = value();
    } else if (a == "--property") {
      o.Property = value();
    } else if (a == "--script") {
      o.ScriptFile = value();
    } else if (a == "--platform") {
      o.PlatformName = value();
    } else if (a == "--parent") {
      o.Parent = value();
    } else if (a == "--index") {
      o.Index = value();
    } else if (a == "--set") {
      o.Sets.push_back(ParseSetting(value()));
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      throw UsageError("unknown option " + a);
    } else if (o.Command.empty()) {
      o.Command = a;
    } else if (o.Argument.empty()) {
      o.Argument = a;
    } else {
      throw UsageError("unexpected argument " + a);
    }
  }
  return o;
}

std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  // out.size() > 1 means an item already follows the opening bracket, so commas go only between
  // items: ["a","b"].
  for (const auto& s : items) out += (out.size() > 1 ? "," : "") + JsonQuote(s);
  return out + "]";
}

// Bit i of the set is named by the i-th name of the enumeration's type info, so names come out in
// enumeration order.
std::string AttributesJson(TPropertyAttributes attributes) {
  std::vector<std::string> names;
  const TEnumInfo& info = EnumTraits<TPropertyAttribute>::Info();
  for (int i = 0; i < static_cast<int>(info.Names.size()); ++i)
    if (attributes.Contains(static_cast<TPropertyAttribute>(i))) names.push_back(info.Names[static_cast<size_t>(i)]);
  return JsonList(names);
}

std::unique_ptr<TDesignSession> OpenForm(const Options& o) {
  if (o.FormFile.empty()) throw UsageError("--form FILE is needed");
  return TDesignSession::Open(o.FormFile);
}

TComponent* Subject(TDesignSession& session, const Options& o) {
  if (o.ComponentName.empty()) throw UsageError("--component NAME is needed");
  return session.Find(o.ComponentName);
}

// One JSON line per palette class, page by page. The bitmap resource is looked up under the class
// name with ASCII lower-case letters raised by 32 ('a' 97 to 'A' 65), so TKELPasswordDlg looks up
// TKELPASSWORDDLG.
int Palette(std::ostream& out) {
  for (const auto& page : PalettePages())
    for (const TClassInfo* c : page.Classes) {
      TBitmap glyph;
      std::string name = c->Name();
      for (char& ch : name)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
      try {
        glyph.LoadFromResourceName(name);
      } catch (const EInvalidOperation&) {
        // Missing or damaged: listed without a picture (0 x 0), as the window shows the button.
      }
      out << "{\"page\":" << JsonQuote(page.Name) << ",\"class\":" << JsonQuote(c->Name())
          << ",\"bitmap\":" << JsonQuote(name) << ",\"width\":" << glyph.Width() << ",\"height\":" << glyph.Height()
          << ",\"pixelFormat\":" << JsonQuote(EnumTraits<TPixelFormat>::Info().NameOf(glyph.PixelFormat())) << "}\n";
    }
  return ExitTrue;
}

// Only each row's value goes through the secrets filter. Attributes appear both as names and as
// the raw bits; "values" is written only for rows with a value list, and "error" only when making
// that list failed.
int Inspect(const Options& o, std::ostream& out) {
  auto session = OpenForm(o);
  TComponent* component = Subject(*session, o);
  const TSecrets secrets(*component, false);
  for (const auto& row : session->Inspect(component)) {
    out << "{\"name\":" << JsonQuote(row.Path) << ",\"value\":" << secrets.Line(JsonQuote(row.Value))
        << ",\"attributes\":" << AttributesJson(row.Attributes) << ",\"attributeByte\":" << row.Attributes.Bits()
        << ",\"editor\":" << JsonQuote(row.Editor);
    if (row.Attributes.Contains(paValueList)) out << ",\"values\":" << JsonList(row.Values);
    if (!row.Error.empty()) out << ",\"error\":" << JsonQuote(row.Error);
    out << "}\n";
  }
  return ExitTrue;
}

// The index printed is the number `verb N` takes for this component.
int Verbs(const Options& o, std::ostream& out) {
  auto session = OpenForm(o);
  const auto verbs = session->Verbs(Subject(*session, o));
  for (size_t i = 0; i < verbs.size(); ++i) out << "{\"index\":" << i << ",\"verb\":" << JsonQuote(verbs[i]) << "}\n";
  return ExitTrue;
}

// Runs what a person does in the designer that may open a dialog: with the script's answers,
// every system call and event printed as it happens.
template <class Action>
int RunAction(const Options& o, std::ostream& out, const std::string& what, Action&& action) {
  // Without --script no scripted user is made, and Finish is skipped at the end.
  std::unique_ptr<TScriptedUser> user;
  if (!o.ScriptFile.empty()) user = std::make_unique<TScriptedUser>(TScript::Parse(ReadInput(o.ScriptFile)));
  auto session = OpenForm(o);
  TComponent* component = Subject(*session, o);
  const TSecrets secrets(*component, false);
  const TLineSink lines = StreamLines(out);
  // Hooked up before the action, so the events of a dialog the action opens are printed through
  // the same sink as the system calls.
  PrintEvents(*component, lines, &secrets);
  // The scope guard puts the previous listener back on every exit, including when the action
  // throws.
  auto previous = SetSysCallListener([&](const TSysCall& call) { out << secrets.Line(call.Json()) << std::endl; });
  TScopeGuard restore([&] { SetSysCallListener(std::move(previous)); });
  action(*session, component);
  // Reached only when the action returns normally.
  if (user) user->Finish();
  out << "{\"done\":" << JsonQuote(what) << ",\"properties\":" << PropertiesJson(*component, &secrets) << "}"
      << std::endl;
  return ExitTrue;
}

// The whole argument must be a number: "2x" stops stoi after one character and fails the length
// check. An empty or non-numeric argument makes stoi throw, and the catch words the error around
// the argument as typed.
int Verb(const Options& o, std::ostream& out) {
  int index = 0;
  try {
    size_t used = 0;
    index = std::stoi(o.Argument, &used);
    if (used != o.Argument.size()) throw UsageError("");
  } catch (const std::exception&) {
    throw UsageError("verb takes the verb's number, not '" + o.Argument + "'");
  }
  return RunAction(o, out, "verb " + o.Argument,
                   [index](TDesignSession& s, TComponent* c) { s.ExecuteVerb(c, index); });
}

// Unlike the other editing commands, add makes a new form when the file does not exist. An error
// from exists counts as absent, since ec keeps it from throwing. Each --set is applied to the new
// component and the file is saved once, so a failing --set leaves it unwritten.
int Add(const Options& o, std::ostream& out) {
  if (o.Argument.empty()) throw UsageError("add needs a class (see: keldialogs designer palette)");
  if (o.FormFile.empty()) throw UsageError("--form FILE is needed");
  std::error_code ec;
  std::unique_ptr<TDesignSession> session = std::filesystem::exists(o.FormFile, ec)
                                                ? TDesignSession::Open(o.FormFile)
                                                : std::make_unique<TDesignSession>(o.FormFile);
  TComponent* added = session->Add(o.Argument);
  for (const auto& [path, value] : o.Sets) session->SetSetting(added, path, value);
  session->Save();
  out << "{\"added\":" << JsonQuote(added->Name()) << ",\"class\":" << JsonQuote(added->ClassName()) << "}\n";
  return ExitTrue;
}

// The name is copied first because Delete frees the component; "cleared" lists the references
// elsewhere on the form that were let go.
int Delete(const Options& o, std::ostream& out) {
  auto session = OpenForm(o);
  TComponent* component = Subject(*session, o);
  const std::string name = component->Name();
  const std::vector<std::string> cleared = session->Delete(component);
  session->Save();
  out << "{\"deleted\":" << JsonQuote(name) << ",\"cleared\":" << JsonList(cleared) << "}\n";
  return ExitTrue;
}

// Returns `none` when --index is absent. Otherwise the whole text must be a number from 0: "-1"
// parses but is refused, and a value beyond int makes stoi throw, both ending in the same
// UsageError.
int IndexOption(const Options& o, int none) {
  if (o.Index.empty()) return none;
  try {
    size_t used = 0;
    const int index = std::stoi(o.Index, &used);
    if (used == o.Index.size() && index >= 0) return index;
  } catch (const std::exception&) {
    // Told below, in the option's words.
  }
  throw UsageError("--index takes a place from 0, not '" + BriefText(o.Index) + "'");
}

std::string ParentName(const TMenuItem& item) {
  const TComponent* parent = item.GetParentComponent();
  return parent ? parent->Name() : std::string();
}

// The items of a main menu, depth first, one line each.
int Menu(const Options& o, std::ostream& out) {
  auto session = OpenForm(o);
  TComponent* menu = Subject(*session, o);
  if (!dynamic_cast<TMainMenu*>(menu)) throw UsageError(menu->Name() + " is not a main menu");
  // A std::function so the lambda can call itself. Each line carries the item's place among its
  // siblings and its depth (0 for the menu's own items), and its sub-items follow at once, depth
  // first.
  std::function<void(const TComponent*, int)> list = [&](const TComponent* parent, int depth) {
    const auto items = TDesignSession::MenuItems(parent);
    for (size_t i = 0; i < items.size(); ++i) {
      const TMenuItem& m = *items[i];
      out << "{\"name\":" << JsonQuote(m.Name()) << ",\"parent\":" << JsonQuote(parent->Name()) << ",\"index\":" << i
          << ",\"depth\":" << depth << ",\"caption\":" << JsonQuote(m.Caption())
          << ",\"groupIndex\":" << int{m.GroupIndex()} << ",\"shortCut\":" << JsonQuote(m.ShortCut())
          << ",\"checked\":" << (m.Checked() ? "true" : "false") << ",\"enabled\":" << (m.Enabled() ? "true" : "false")
          << ",\"visible\":" << (m.Visible() ? "true" : "false") << "}\n";
      list(&m, depth + 1);
    }
  };
  list(menu, 0);
  return ExitTrue;
}

// A new item in a main menu or an item (--component), named after the Caption of its --set.
int AddItem(const Options& o, std::ostream& out) {
  auto session = OpenForm(o);
  TComponent* parent = Subject(*session, o);
  std::string caption;
  // When several --set name Caption, the last gives the name; with none the caption stays empty,
  // which NameBase turns into N, so the item becomes N1.
  for (const auto& [path, value] : o.Sets)
    if (SameText(path, "Caption")) {
      TMenuItem scratch(nullptr);  // the value read as the item will read it
      ApplySetting(scratch, path, value);
      caption = scratch.Caption();
    }
  // INT_MAX when --index is absent. The item is made and named first, then every --set, Caption
  // included, is applied to it before the single save.
  TMenuItem* item = session->AddMenuItem(parent, IndexOption(o, INT_MAX), caption);
  for (const auto& [path, value] : o.Sets) session->SetSetting(item, path, value);
  session->Save();
  // The printed index is looked up in the menu after saving, so it is the item's actual place
  // rather than the --index given.
  const auto siblings = TDesignSession::MenuItems(parent);
  out << "{\"added\":" << JsonQuote(item->Name()) << ",\"parent\":" << JsonQuote(parent->Name())
      << ",\"index\":" << std::find(siblings.begin(), siblings.end(), item) - siblings.begin() << "}\n";
  return ExitTrue;
}

// An item to another place: --index among its siblings, or into --parent (a menu or an item).
int MoveItem(const Options& o, std::ostream& out) {
  auto session = OpenForm(o);
  auto* item = dynamic_cast<TMenuItem*>(Subject(*session, o));
  if (!item) throw UsageError(o.ComponentName + " is not a menu item");
  // Without --parent the item stays under its current parent and only --index moves it; an item
  // with no parent component needs --parent.
  TComponent* parent = o.Parent.empty() ? item->GetParentComponent() : session->Find(o.Parent);
  if (!parent) throw UsageError(item->Name() + " is in no menu: name one with --parent");
  session->MoveMenuItem(item, parent, IndexOption(o, INT_MAX));
  session->Save();
  const auto siblings = TDesignSession::MenuItems(parent);
  out << "{\"moved\":" << JsonQuote(item->Name()) << ",\"parent\":" << JsonQuote(ParentName(*item))
      << ",\"index\":" << std::find(siblings.begin(), siblings.end(), item) - siblings.begin() << "}\n";
  return ExitTrue;
}

// The component is looked up before --set is checked, so an unknown name is reported first. All
// settings are applied in order and the file is saved once, only after every one succeeds.
int Set(const Options& o, std::ostream& out) {
  auto session = OpenForm(o);
  TComponent* component = Subject(*session, o);
  if (o.Sets.empty()) throw UsageError("set needs --set PROP=VALUE");
  for (const auto& [path, value] : o.Sets) session->SetSetting(component, path, value);
  session->Save();
  // Built after the edits, from the component as saved.
  const TSecrets secrets(*component, false);
  out << "{\"saved\":" << JsonQuote(o.FormFile) << ",\"properties\":" << PropertiesJson(*component, &secrets) << "}\n";
  return ExitTrue;
}

}  // namespace

const char* DesignerUsage() {
  return "  keldialogs designer FORMFILE                (the designer window, on Qt)\n"
         "  keldialogs designer palette\n"
         "  keldialogs designer inspect --form FILE --component NAME\n"
         "  keldialogs designer verbs --form FILE --component NAME\n"
         "  keldialogs designer verb N --form FILE --component NAME [--script FILE|-] [--platform NAME]\n"
         "  keldialogs designer run --form FILE --component NAME [--script FILE|-]   (a double-click)\n"
         "  keldialogs designer edit --form FILE --component NAME --property PATH [--script FILE|-]\n"
         "  keldialogs designer add CLASS --form FILE [--set PROP=VALUE]...\n"
         "  keldialogs designer set --form FILE --component NAME --set PROP=VALUE...\n"
         "  keldialogs designer delete --form FILE --component NAME\n"
         "  keldialogs designer menu --form FILE --component MENU\n"
         "  keldialogs designer additem --form FILE --component MENU|ITEM [--index N] [--set PROP=VALUE]...\n"
         "  keldialogs designer moveitem --form FILE --component ITEM [--parent MENU|ITEM] [--index N]\n";
}

// The same twelve words DesignerCommand dispatches on.
bool IsDesignerCommand(const std::string& word) {
  for (const char* c :
       {"palette", "inspect", "verbs", "verb", "run", "edit", "add", "set", "delete", "menu", "additem", "moveitem"})
    if (word == c) return true;
  return false;
}

// Handlers return ExitTrue on success. Every failure is caught here and printed as one line
// prefixed "keldialogs designer:", then ExitUsage is returned.
int DesignerCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const Options o = Parse(args);
    // The program has none yet; a caller that has one (tests on the Qt platform) keeps it.
    if (!o.PlatformName.empty() || !PlatformInstalled()) platforms::Install(o.PlatformName);
    // Its work is done once per process, so calling it for every command costs nothing after the
    // first.
    LoadDesignPackage();
    if (o.Command == "palette") return Palette(out);
    if (o.Command == "inspect") return Inspect(o, out);
    if (o.Command == "verbs") return Verbs(o, out);
    if (o.Command == "verb") return Verb(o, out);
    if (o.Command == "run")
      return RunAction(o, out, "double-click", [](TDesignSession& s, TComponent* c) { s.DoubleClick(c); });
    if (o.Command == "edit") {
      if (o.Property.empty()) throw UsageError("edit needs --property PATH");
      return RunAction(o, out, "edit " + o.Property,
                       [&o](TDesignSession& s, TComponent* c) { s.EditProperty(c, o.Property); });
    }
    if (o.Command == "add") return Add(o, out);
    if (o.Command == "set") return Set(o, out);
    if (o.Command == "delete") return Delete(o, out);
    if (o.Command == "menu") return Menu(o, out);
    if (o.Command == "additem") return AddItem(o, out);
    if (o.Command == "moveitem") return MoveItem(o, out);
    throw UsageError("unknown designer command " + o.Command);
  } catch (const EFormFileError& e) {
    err << "keldialogs designer: " << FormFileErrorText(args, e) << "\n";
  } catch (const EScriptError& e) {
    err << "keldialogs designer: script failed: " << e.what() << "\n";
  } catch (const std::exception& e) {
    err << "keldialogs designer: " << e.what() << "\n";
  }
  return ExitUsage;
}

std::string FormFileErrorText(const std::vector<std::string>& args, const EFormFileError& e) {
  std::string file;
  // Stops one short of the end, so a trailing --form with no value is not read.
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--form") file = args[i + 1];
  if (file.empty() && !args.empty()) file = args.back();
  std::string message = e.what();
  const std::string place = "line " + std::to_string(e.Line) + ", column " + std::to_string(e.Column) + ": ";
  if (message.rfind(place, 0) == 0) message = message.substr(place.size());
  return file + ":" + std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": " + message;
}

}  // namespace kel::app
