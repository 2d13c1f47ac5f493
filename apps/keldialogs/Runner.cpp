/*
 * Implements the run, save and list commands. Parsed options pick a component, either a registered
 * class or a named component inside a form file, and --set values are applied to it. The run
 * command then routes traced events, menu clicks, system calls and dialog reports to a JSON-line
 * sink before executing the dialog. Every printed line passes through a TSecrets built on that
 * component, so masking uses the secret values the component holds at that moment. The save
 * command writes the configured component as a form file, and the list command prints the
 * creatable dialog classes. Each command reports a failure as one error line and returns an exit
 * status from Runner.h.
 */
#include "apps/keldialogs/Runner.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "KELDialogs.h"
#include "apps/keldialogs/Console.h"
#include "apps/keldialogs/Execute.h"
#include "apps/keldialogs/Secrets.h"
#include "host/base/ScopeGuard.h"
#include "host/base/SysUtils.h"
#include "host/controls/Menus.h"
#include "host/dialogs/DialogReport.h"
#include "host/formfiles/FormFiles.h"
#include "host/objects/Strings.h"
#include "host/scripting/ScriptedUser.h"
#include "host/system/SysCalls.h"
#include "platforms/Select.h"

namespace kel::app {

namespace {

// Everything one command line names. ClassName and FormFile exclude each other, and ParseOptions
// checks that only after its loop.
struct Options {
  std::string ClassName, FormFile, ComponentName, ScriptFile, PlatformName;
  std::vector<std::pair<std::string, std::string>> Sets;
  std::vector<std::string> Handles;  // events whose handler changes the dialog, traced only when named
  bool ShowSecrets = false;
};

// Walks the arguments once, and value() consumes the following one, so a trailing --set with
// nothing after it throws instead of reading past the end. With allowForm false (save), --form and
// --component fall through to the unknown-option branch. A lone "-" counts as a positional
// argument. The first positional becomes ClassName and a second is an error. Example:
// [TKELPasswordDlg, --set, Caption=Hi] gives ClassName TKELPasswordDlg and one setting (Caption,
// Hi).
Options ParseOptions(const std::vector<std::string>& args, bool allowForm) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--set") {
      o.Sets.push_back(ParseSetting(value()));
    } else if (a == "--handle") {
      o.Handles.push_back(value());
    } else if (a == "--show-secrets") {
      o.ShowSecrets = true;
    } else if (a == "--script") {
      o.ScriptFile = value();
    } else if (a == "--platform") {
      o.PlatformName = value();
    } else if (a == "--form" && allowForm) {
      o.FormFile = value();
    } else if (a == "--component" && allowForm) {
      o.ComponentName = value();
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      throw UsageError("unknown option " + BriefText(a));
    } else if (o.ClassName.empty()) {
      o.ClassName = a;
    } else {
      throw UsageError("unexpected argument " + BriefText(a));
    }
  }
  // These checks run after the loop, so option order does not matter. A --component given without
  // --form is accepted and then never read.
  if (o.FormFile.empty() && o.ClassName.empty()) throw UsageError("name a component class (see: keldialogs list)");
  if (!o.FormFile.empty() && !o.ClassName.empty()) throw UsageError("give either a class or --form, not both");
  if (!o.FormFile.empty() && o.ComponentName.empty()) throw UsageError("--form needs --component NAME");
  return o;
}

// The component to run, and whatever must stay alive with it (the form file's root).
struct Subject {
  std::unique_ptr<TComponent> Root;
  TComponent* Component = nullptr;
};

// For a form file, Root owns the whole tree that was read, and Component points into it, or is
// Root itself when the names match under SameText. For a class, the class must be registered,
// derive from TComponent and be creatable, and then Root and Component are the same object.
// Settings are applied to Component in command-line order, so a repeated property ends with its
// last value.
Subject MakeSubject(const Options& o) {
  Subject s;
  if (!o.FormFile.empty()) {
    s.Root.reset(ReadComponent(ReadInput(o.FormFile), nullptr));
    s.Component = SameText(s.Root->Name(), o.ComponentName) ? s.Root.get() : s.Root->FindComponent(o.ComponentName);
    if (!s.Component) throw UsageError("the form file has no component named " + BriefText(o.ComponentName));
  } else {
    const TClassInfo* info = FindClass(o.ClassName);
    if (!info || !info->InheritsFrom(TComponent::StaticClass()) || !info->CanCreate())
      throw UsageError("unknown component class " + BriefText(o.ClassName) + " (see: keldialogs list)");
    s.Root.reset(static_cast<TComponent*>(info->Create(nullptr)));
    s.Component = s.Root.get();
  }
  for (auto& [prop, value] : o.Sets) ApplySetting(*s.Component, prop, value);
  return s;
}

// Renders one property as a JSON value according to its kind. A masked property returns
// kMaskedJson before its value is ever read. An Integer with an Idents table prints the matching
// constant's name when there is one, else the number. A Set treats its ordinal as a 64-bit mask
// and lists the enum name of each set bit, so ordinal 5 (bits 0 and 2) gives the names of values 0
// and 2. Method kinds fall through to null.
std::string ValueJson(const TObject& obj, const TPropInfo& p, const TSecrets* secrets) {
  if (secrets && secrets->Masks(p)) return kMaskedJson;
  switch (p.Kind) {
    case TTypeKind::Integer:
      if (p.Idents)
        if (const std::string* name = p.Idents->NameOf(p.GetOrd(obj))) return JsonQuote(*name);
      return std::to_string(p.GetOrd(obj));
    case TTypeKind::Char:
      return JsonQuote(std::string(1, static_cast<char>(p.GetOrd(obj))));
    case TTypeKind::Boolean:
      return p.GetOrd(obj) ? "true" : "false";
    case TTypeKind::Enumeration:
      return JsonQuote(p.Enum->NameOf(p.GetOrd(obj)));
    case TTypeKind::Set: {
      std::string out = "[";
      auto bits = static_cast<uint64_t>(p.GetOrd(obj));
      for (unsigned i = 0; i < 64; ++i)
        if ((bits >> i) & 1u) out += (out.size() > 1 ? "," : "") + JsonQuote(p.Enum->NameOf(i));
      return out + "]";
    }
    case TTypeKind::Float:
      // Floats use PropertyValueText's text rather than a number formatted here.
      return PropertyValueText(obj, p);
    case TTypeKind::String:
      return JsonQuote(p.GetStr(obj));
    // A component reference prints only the referenced component's name, so output never descends
    // into other components. TStrings become an array, graphics give only their size, and any
    // other object nests through PropertiesJson with the same masking.
    case TTypeKind::Class: {
      const TObject* o = p.GetObj(obj);
      if (!o) return "null";
      if (p.IsComponentRef()) return JsonQuote(static_cast<const TComponent*>(o)->Name());
      if (auto* s = dynamic_cast<const TStrings*>(o)) {
        std::string out = "[";
        for (int i = 0; i < s->Count(); ++i) out += (i ? "," : "") + JsonQuote(s->Strings(i));
        return out + "]";
      }
      if (auto* g = dynamic_cast<const TGraphic*>(o))
        return "{\"Width\":" + std::to_string(g->Width()) + ",\"Height\":" + std::to_string(g->Height()) + "}";
      return PropertiesJson(*o, secrets);
    }
    case TTypeKind::Method:
      break;
  }
  return "null";
}

// "EInOutError" for a kel::EInOutError: the class as the application knows it.
std::string ExceptionClassName(const std::exception& e) {
  // Demangles the dynamic type through the C++ ABI, and the unique_ptr frees the buffer that
  // __cxa_demangle allocates. When demangling fails, status is nonzero and the mangled name is
  // used instead. Only the text after the last "::" is kept.
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                   &std::free);
  std::string full = status == 0 && name ? name.get() : typeid(e).name();
  const size_t colon = full.rfind("::");
  return colon == std::string::npos ? full : full.substr(colon + 2);
}

}  // namespace

// Turning EInOutError into UsageError sends an unreadable file to the command's usage handler,
// which gives the usage prefix and ExitUsage.
std::string ReadInput(const std::string& path) {
  if (path == "-") return ReadStdIn();
  try {
    return ReadFileBytes(path);
  } catch (const EInOutError& e) {
    throw UsageError(e.what());
  }
}

// Splits at the first '=', so the value may itself contain '=': "Caption=a=b" gives (Caption,
// "a=b"). An empty value such as "Caption=" is accepted.
std::pair<std::string, std::string> ParseSetting(const std::string& kv) {
  const size_t eq = kv.find('=');
  // The value may be a secret: only a setting without one is quoted.
  if (eq == 0) throw UsageError("--set takes PROP=VALUE: the property's name is missing");
  if (eq == std::string::npos) throw UsageError("--set takes PROP=VALUE, not '" + BriefText(kv) + "'");
  return {kv.substr(0, eq), kv.substr(eq + 1)};
}

// SetPropertyText reports a parse failure as EFormFileError, positioned as if in a form file. The
// "line L, column C: " prefix is stripped when present, and the column alone is reported against
// the --set. Secrecy is looked up on the segment before the first dot, so "Login.Password" checks
// the flag of the Login property.
void ApplySetting(TObject& obj, const std::string& prop, const std::string& value) {
  try {
    SetPropertyText(obj, prop, value);
  } catch (const EFormFileError& e) {
    std::string why = e.what();
    const std::string place = "line " + std::to_string(e.Line) + ", column " + std::to_string(e.Column) + ": ";
    // rfind from position 0 succeeds only when the message starts with the prefix.
    if (why.rfind(place, 0) == 0) why = why.substr(place.size());
    const TPropInfo* p = obj.ClassType().FindProperty(prop.substr(0, prop.find('.')));
    const std::string shown = p && p->SecretFlag ? "(secret)" : EscapedText(value);
    throw UsageError("--set " + EscapedText(prop) + "=" + shown + ": column " + std::to_string(e.Column) + ": " + why);
  }
}

// Drops a leading T or t only when something follows it, then drops a leading KEL only when more
// than three characters remain. So "TKEL" gives "KEL", and "T" stays "T".
std::string ComponentBaseName(const std::string& className) {
  std::string base =
      className.size() > 1 && (className[0] == 'T' || className[0] == 't') ? className.substr(1) : className;
  if (base.rfind("KEL", 0) == 0 && base.size() > 3) base = base.substr(3);
  return base;
}

// Properties come in ClassType order with events skipped. out.size() > 1 decides the comma, since
// only "{" is present before the first pair.
std::string PropertiesJson(const TObject& obj, const TSecrets* secrets) {
  std::string out = "{";
  for (const TPropInfo* p : obj.ClassType().Properties()) {
    if (p->Kind == TTypeKind::Method) continue;
    out += (out.size() > 1 ? "," : "") + JsonQuote(p->Name) + ":" + ValueJson(obj, *p, secrets);
  }
  return out + "}";
}

// Binds a printing handler to each event property. The handler writes the event's name and each
// argument except Sender, inserting each argument's Json text as it stands. Lines pass through
// secrets->Line when the event fires. The handler captures out by reference and secrets by
// pointer, so both must outlive the component's events.
void PrintEvents(TObject& component, const TLineSink& out, const TSecrets* secrets,
                 const std::vector<std::string>& handles) {
  for (const TPropInfo* p : component.ClassType().Properties()) {
    if (p->Kind != TTypeKind::Method) continue;
    // A handler of such an event would change what the dialog does: only when asked.
    if (p->ChangesBehaviourFlag &&
        std::none_of(handles.begin(), handles.end(), [&](const std::string& h) { return SameText(h, p->Name); }))
      continue;
    p->Bind(component, *p, [&out, secrets](const std::string& event, const std::vector<TEventArg>& eventArgs) {
      std::string line = "{\"event\":" + JsonQuote(event);
      for (auto& a : eventArgs)
        if (a.Name != "Sender") line += "," + JsonQuote(a.Name) + ":" + a.Json;
      line += "}";
      out(secrets ? secrets->Line(line) : line);
    });
  }
}

// Order matters here. The script is parsed before the subject is made, and masking is built only
// once the subject exists. told masks messages only after that point, so errors from option
// parsing or component creation print as they are. subject and masking sit outside the try block,
// so the catch handlers can still use them. The dialog's result gives ExitTrue or ExitFalse, a
// non-script exception from the dialog gives ExitException, and every other failure gives
// ExitUsage.
int RunCommand(const std::vector<std::string>& args, const TLineSink& out, const TLineSink& err) {
  // Failures are told with the component's secrets masked, as everything else printed.
  Subject subject;
  std::unique_ptr<TSecrets> masking;
  auto told = [&](const std::string& message) { return masking ? masking->Text(message) : message; };
  try {
    Options o = ParseOptions(args, true);
    platforms::Install(o.PlatformName);
    // Parse the script before anything runs, so a bad script shows no window.
    std::unique_ptr<TScriptedUser> user;
    if (!o.ScriptFile.empty()) user = std::make_unique<TScriptedUser>(TScript::Parse(ReadInput(o.ScriptFile)));
    subject = MakeSubject(o);
    masking = std::make_unique<TSecrets>(*subject.Component, o.ShowSecrets);
    const TSecrets& secrets = *masking;

    PrintEvents(*subject.Component, out, &secrets, o.Handles);
    // The form file's menu items have no handlers of their own: a choice of one (merged into the
    // viewer's bar) is printed with the item's name.
    if (subject.Root.get() != subject.Component)
      for (int i = 0; i < subject.Root->ComponentCount(); ++i)
        if (auto* item = dynamic_cast<TMenuItem*>(subject.Root->Components(i)); item && !item->OnClick())
          item->SetOnClick([&out, name = item->Name()](TObject*) {
            out("{\"event\":\"OnClick\",\"component\":" + JsonQuote(name) + "}");
          });
    // Each setter returns the listener it replaced. The guards restore those listeners in reverse
    // order when the try block ends, including by exception.
    auto previous = SetSysCallListener([&](const TSysCall& call) { out(secrets.Line(call.Json())); });
    TScopeGuard restore([&] { SetSysCallListener(std::move(previous)); });
    auto previousDialogs = SetDialogListener([&](const std::string& json) { out(secrets.Line(json)); });
    TScopeGuard restoreDialogs([&] { SetDialogListener(std::move(previousDialogs)); });

    if (!IsDialog(*subject.Component)) throw UsageError(subject.Component->ClassName() + " is not a dialog component");
    bool result = false;
    try {
      // Script errors are rethrown to the outer handler, which reports them as a script failure
      // with ExitUsage. Any other exception becomes a JSON line on out instead of an error
      // message.
      result = *ExecuteDialog(*subject.Component);
    } catch (const EScriptError&) {
      throw;
    } catch (const std::exception& e) {
      // The application's own failure, left by Execute: what it was, and a status of its own.
      out(secrets.Line("{\"exception\":" + JsonQuote(ExceptionClassName(e)) + ",\"message\":" + JsonQuote(e.what()) +
                       "}"));
      return ExitException;
    }
    // Finish is called only after Execute returns normally. An EScriptError it throws reaches the
    // script-failure handler.
    if (user) user->Finish();
    // The final line reports the result and every property after the dialog ran, masked with the
    // secret values the component holds now.
    out(secrets.Line("{\"result\":" + std::string(result ? "true" : "false") +
                     ",\"properties\":" + PropertiesJson(*subject.Component, &secrets) + "}"));
    return result ? ExitTrue : ExitFalse;
  } catch (const UsageError& e) {
    err("keldialogs run: " + told(e.what()));
  } catch (const EScriptError& e) {
    err("keldialogs run: script failed: " + told(e.what()));
  } catch (const std::exception& e) {
    err("keldialogs run: " + told(e.what()));
  }
  return ExitUsage;
}

// Adapts the output streams to the line-sink overload.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return RunCommand(args, StreamLines(out), StreamLines(err));
}

// Uses the same option parsing as run but with allowForm false, so the saved component is always
// made from a class. An unnamed component gets the designer's first name for its class, for
// example TKELOpenDlg gives OpenDlg1. Every exception, usage or otherwise, gives ExitUsage.
int SaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    Options o = ParseOptions(args, false);
    platforms::Install(o.PlatformName);
    Subject subject = MakeSubject(o);
    // Named as the designer names it, so `run --form` and the designer can address it.
    if (subject.Component->Name().empty())
      subject.Component->SetName(ComponentBaseName(subject.Component->ClassName()) + "1");
    out << WriteComponent(*subject.Component);
    return ExitTrue;
  } catch (const std::exception& e) {
    err << "keldialogs save: " << e.what() << "\n";
    return ExitUsage;
  }
}

// Prints each registered, creatable class derived from TKELDialogComponent or TCommonDialog, one
// per line in RegisteredClasses order, and always returns ExitTrue.
int ListCommand(std::ostream& out) {
  for (const TClassInfo* info : RegisteredClasses())
    if ((info->InheritsFrom(TKELDialogComponent::StaticClass()) || info->InheritsFrom(TCommonDialog::StaticClass())) &&
        info->CanCreate())
      out << info->Name() << "\n";
  return ExitTrue;
}

}  // namespace kel::app
