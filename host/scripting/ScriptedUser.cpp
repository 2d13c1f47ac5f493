/*
 * Parses a plain-text script, or builds one in code, into steps (a verb plus arguments) and
 * replays them against the active modal window the way a person would. The kSteps table ties each
 * verb to its argument counts, the function that applies it, any extra parse-time check, and which
 * arguments stay bare when a step is described. TScriptedUser installs itself as the application's
 * input source on construction and puts the previous source back on destruction. The modal loop
 * then calls NextInput once per wait, AnswerDesktopDialog for standard dialogs and
 * NextInputWhileBusy while busy, and all three advance the one cursor FNext. Every failure throws
 * EScriptError that names the script line and describes the window.
 */
#include "host/scripting/ScriptedUser.h"

#include <map>

#include "host/base/SysUtils.h"
#include "host/base/Utf8.h"
#include "host/controls/Buttons.h"
#include "host/controls/DescribeForm.h"
#include "host/controls/Menus.h"
#include "host/controls/ServerWait.h"
#include "host/objects/PropertyText.h"

namespace kel {

namespace {

// Text in a message, as a script would write it; a long one cut short.
std::string Quote(const std::string& s) { return QuotedText(Shortened(s)); }

// Splits a line on spaces, tabs and carriage returns, and a '#' at the start of a token ends the
// line. A bare word runs until whitespace, so `a#b` and `x"y` are single tokens. A quoted part is
// read by ReadQuotedText and becomes one token even when it is empty. Error columns are 1-based.
std::vector<std::string> Tokenize(const std::string& line, int lineNo) {
  std::vector<std::string> out;
  size_t i = 0;
  auto fail = [&](const std::string& what, size_t at) {
    throw EScriptError("script line " + std::to_string(lineNo) + ", column " + std::to_string(at + 1) + ": " + what);
  };
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      const TQuotedText tok = ReadQuotedText(line, i);
      if (tok.Unterminated) fail("unterminated string", tok.FaultAt);
      if (!tok.Fault.empty()) fail(tok.Fault, tok.FaultAt);
      out.push_back(tok.Text);
      // Resumes after the closing quote, so `"OK"Cancel` yields two tokens: OK and Cancel.
      i = tok.End;
    } else {
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      out.push_back(line.substr(start, i - start));
    }
  }
  return out;
}

[[noreturn]] void Fail(const TScriptStep& step, const TForm& form, const std::string& why) {
  std::string where = step.Line ? " (script line " + std::to_string(step.Line) + ")" : "";
  throw EScriptError("cannot " + step.Describe(form) + where + ": " + why + "; the window is " + DescribeForm(form));
}

// A control the step names; a refusal becomes the step's failure.
TControl& Named(const TScriptStep& step, TForm& form, const std::string& name) {
  try {
    // Only EStepRefused is turned into a step failure; any other exception passes through
    // unchanged.
    return NamedControl(form, name);
  } catch (const EStepRefused& e) {
    Fail(step, form, e.what());
  }
}

// A person can only act on what is on screen and enabled.
void MustBeUsable(const TScriptStep& step, TForm& form, TControl& c) {
  // Visibility is checked first, so a control that is both hidden and disabled is reported as not
  // visible.
  if (!c.Showing()) Fail(step, form, c.Name() + " is not visible");
  if (!c.EffectivelyEnabled()) Fail(step, form, c.Name() + " is disabled");
}

// Follows the captions as a path. The first caption is compared with SameText against the shown
// top-level items, with accelerators stripped; if several match, the last one wins because the
// loop does not stop. Deeper captions use item->Find. Every level must be visible and enabled.
// MinArgs 1 ensures the result is never null.
TMenuItem* FindMenuItem(const TScriptStep& step, TForm& form) {
  if (!form.Menu()) Fail(step, form, "the window has no menu");
  TMenuItem* item = nullptr;
  for (const auto& caption : step.Args) {
    TMenuItem* next = nullptr;
    if (!item) {
      for (TMenuItem* top : form.Menu()->ShownItems())
        if (SameText(TControl::StripAccelerator(top->Caption()), TControl::StripAccelerator(caption))) next = top;
    } else {
      next = item->Find(caption);
    }
    if (!next) Fail(step, form, "there is no menu item " + Quote(caption));
    if (!next->Visible() || !next->Enabled())
      Fail(step, form, "menu item " + Quote(caption) + " is hidden or disabled");
    item = next;
  }
  return item;
}

// With one argument, the text goes to the focused control; with two, the first argument names the
// control. a.back() is the text in both cases. The checks run in order: takes typing, focus
// exists, visible, enabled, can focus.
void ApplyType(const TScriptStep& step, TForm& form) {
  const auto& a = step.Args;
  TWinControl* target = form.ActiveControl();
  if (a.size() == 2) {
    target = dynamic_cast<TWinControl*>(&Named(step, form, a[0]));
    if (!target) Fail(step, form, a[0] + " does not take typing");
  }
  if (!target) Fail(step, form, "no control has the focus");
  MustBeUsable(step, form, *target);
  if (!target->CanFocus()) Fail(step, form, target->Name() + " cannot take the focus");
  CurrentPlatform().UserType(*target, a.back());
}

void ApplyKey(const TScriptStep& step, TForm& form) {
  // Key names were already validated by CheckKey or TScript::Key, so this parse only repeats work
  // that succeeded.
  const TKeyStroke stroke = ParseKey(step.Args[0]);
  CurrentPlatform().UserKey(form, stroke.Key, stroke.Shift);
}

void ApplyClick(const TScriptStep& step, TForm& form) {
  TControl& c = Named(step, form, step.Args[0]);
  MustBeUsable(step, form, c);
  CurrentPlatform().UserClick(c);
}

// Serves both "check" and "uncheck". It clicks only when the state differs from the one wanted: a
// checked box with verb "uncheck" gives true != false, so one click; "check" on a checked box does
// nothing.
void ApplyCheck(const TScriptStep& step, TForm& form) {
  auto* box = dynamic_cast<TCheckBox*>(&Named(step, form, step.Args[0]));
  if (!box) Fail(step, form, step.Args[0] + " is not a check box");
  MustBeUsable(step, form, *box);
  if (box->Checked() != (step.Verb == "check")) CurrentPlatform().UserClick(*box);
}

void ApplyClose(const TScriptStep& step, TForm& form) {
  if (!form.HasCloseBox()) Fail(step, form, "the window has no close box");
  CurrentPlatform().UserClose(form);
}

// FindMenuItem fails rather than returning null, so the dereference always has an item.
void ApplyMenu(const TScriptStep& step, TForm& form) { CurrentPlatform().UserMenu(form, *FindMenuItem(step, form)); }

// The active window answers for itself when it is a dialog of the kind the step names.
void ApplyAnswer(const TScriptStep& step, TForm& form) {
  const std::string& kind = step.Args[0];
  auto* dialog = dynamic_cast<IAnsweredDialog*>(&form);
  // Message and input boxes get a "not a/an ... box" wording; other kinds such as "open" get "no
  // open dialog is showing". Fail does not return, so the second Fail runs only for those other
  // kinds.
  if (!dialog || dialog->Kind() != kind) {
    if (kind == "message" || kind == "input")
      Fail(step, form, "the active window is not " + std::string(kind == "input" ? "an " : "a ") + kind + " box");
    Fail(step, form, "no " + kind + " dialog is showing");
  }
  try {
    // The words after the kind are passed on, e.g. `answer font Arial 12` passes {"Arial", "12"}.
    dialog->Answer(std::vector<std::string>(step.Args.begin() + 1, step.Args.end()));
  } catch (const EStepRefused& e) {
    Fail(step, form, e.what());
  }
}

// Looks up "window" first, then a control by name, then any component of the form. The property's
// display text must equal the expected string exactly: `expect Edit1 Text abc` passes only if
// PropertyDisplayText gives "abc".
void ApplyExpect(const TScriptStep& step, TForm& form) {
  const auto& a = step.Args;
  // "window" names the active window itself (its Caption, its size...); a name that is no
  // control may be another part of the window, such as a menu item.
  TComponent* part = a[0] == "window" ? &form : FindControl(form, a[0]);
  if (!part) part = form.FindComponent(a[0]);
  if (!part) Fail(step, form, "there is no control named " + Shortened(a[0]));
  TComponent& c = *part;
  const TPropInfo* p = c.ClassType().FindProperty(a[1]);
  if (!p) Fail(step, form, Shortened(a[0]) + " has no property " + Shortened(a[1]));
  std::string actual = PropertyDisplayText(c, *p);
  if (actual != a[2]) {
    // A secret edit's text stays out of the message, as in DescribeForm.
    auto* edit = dynamic_cast<TEdit*>(&c);
    // The property name is compared with SameText, so a differently cased "text" is masked too.
    if (edit && edit->Secret() && SameText(p->Name, "Text")) Fail(step, form, a[0] + ".Text differs (not shown)");
    Fail(step, form, a[0] + "." + a[1] + " is " + Quote(actual) + ", not " + Quote(a[2]));
  }
}

void ApplyCall(const TScriptStep& step, TForm& form) {
  // A "call" step without a callback does nothing.
  if (step.Callback) step.Callback(form);
}

// The focus check comes before the conditional so that the one-argument branch never dereferences
// a null active control.
void ApplySelect(const TScriptStep& step, TForm& form) {
  const auto& a = step.Args;
  if (a.size() == 1 && !form.ActiveControl()) Fail(step, form, "no control has the focus");
  TControl& c = a.size() == 2 ? Named(step, form, a[0]) : *static_cast<TControl*>(form.ActiveControl());
  MustBeUsable(step, form, c);
  CurrentPlatform().UserSelect(c, a.back());
}

// How many words each kind of answer takes after its kind ("cancel" is one).
void CheckAnswer(const TScriptStep& step) {
  struct Words {
    size_t Min, Max;
  };
  // Counts exclude the kind itself. `answer print` (0 words) is accepted, while `answer message`
  // (0 words) fails its minimum of 1. A lone "cancel" counts as one word.
  static const std::map<std::string, Words> kinds{{"message", {1, 1}}, {"input", {1, 1}}, {"open", {1, 1}},
                                                  {"save", {1, 1}},    {"print", {0, 3}}, {"font", {1, 4}},
                                                  {"color", {1, 1}}};
  const std::string where = "script line " + std::to_string(step.Line) + ": ";
  auto kind = kinds.find(step.Args[0]);
  if (kind == kinds.end()) throw EScriptError(where + "unknown kind of answer '" + BriefText(step.Args[0]) + "'");
  const size_t words = step.Args.size() - 1;
  if (words < kind->second.Min || words > kind->second.Max)
    throw EScriptError(where + "wrong number of words for 'answer " + step.Args[0] + "'");
}

// Parses only to throw at parse time; the keystroke is discarded.
void CheckKey(const TScriptStep& step) { ParseKey(step.Args[0]); }

// Whether argument `i` of a step is written as a bare word when the step is described.
bool NoneBare(const TScriptStep&, size_t) { return false; }
bool AllBare(const TScriptStep&, size_t) { return true; }
bool AnswerBare(const TScriptStep& step, size_t i) {
  // The kind is always bare, a message box's button is bare, and "cancel" is bare anywhere, so
  // `answer message OK` shows no quotes but an input text is quoted.
  return i == 0 || step.Args[0] == "message" || step.Args[i] == "cancel";
}
// Only the two-argument form has a bare control name; the typed text is always quoted.
bool ControlBare(const TScriptStep& step, size_t i) { return step.Args.size() == 2 && i == 0; }
// The control and property are bare and the expected value is quoted.
bool ExpectBare(const TScriptStep&, size_t i) { return i < 2; }

// Every step a script can take: one row a verb.
struct StepKind {
  const char* Verb;
  size_t MinArgs, MaxArgs;
  void (*Apply)(const TScriptStep&, TForm&);
  bool (*Bare)(const TScriptStep&, size_t);
  void (*Check)(const TScriptStep&);  // more checks when the script is parsed, or nullptr
  bool InText;                        // false: only a program can add it (a callback)
};
// Each verb appears once. "call" takes no text arguments and has InText false, so Parse rejects it
// and only TScript::Call adds it.
constexpr StepKind kSteps[] = {
    {"type", 1, 2, ApplyType, ControlBare, nullptr, true},
    {"key", 1, 1, ApplyKey, AllBare, CheckKey, true},
    {"click", 1, 1, ApplyClick, AllBare, nullptr, true},
    {"check", 1, 1, ApplyCheck, AllBare, nullptr, true},
    {"uncheck", 1, 1, ApplyCheck, AllBare, nullptr, true},
    {"close", 0, 0, ApplyClose, NoneBare, nullptr, true},
    {"menu", 1, 16, ApplyMenu, NoneBare, nullptr, true},
    {"select", 1, 2, ApplySelect, NoneBare, nullptr, true},
    {"answer", 1, 6, ApplyAnswer, AnswerBare, CheckAnswer, true},
    {"expect", 3, 3, ApplyExpect, ExpectBare, nullptr, true},
    {"call", 0, 0, ApplyCall, NoneBare, nullptr, false},
};

// A linear search that returns nullptr for an unknown verb. Describe then quotes every argument.
const StepKind* FindStep(const std::string& verb) {
  for (const StepKind& kind : kSteps)
    if (verb == kind.Verb) return &kind;
  return nullptr;
}

void Apply(const TScriptStep& step, TForm& form) {
  const StepKind* kind = FindStep(step.Verb);
  // Parse validates verbs but Add does not, so an unknown verb from code-built steps is caught
  // here at run time.
  if (!kind) Fail(step, form, "unknown step");
  kind->Apply(step, form);
}

}  // namespace

std::string TScriptStep::Describe() const {
  const StepKind* kind = FindStep(Verb);
  std::string out = Verb;
  for (size_t i = 0; i < Args.size(); ++i)
    out += " " + (kind && kind->Bare(*this, i) ? Shortened(Args[i]) : Quote(Args[i]));
  return out;
}

// Only "type" steps and input-box answers other than cancel can carry hidden text. Every other
// step is described as written.
std::string TScriptStep::Describe(const TForm& form) const {
  // Text typed into a secret edit, or into no control at all (so nobody can say it was no
  // secret), is not shown.
  const TControl* target = nullptr;
  // One-argument typing goes to the focused control.
  if (Verb == "type" && !Args.empty())
    target = Args.size() == 2 ? FindControl(form, Args[0]) : form.ActiveControl();
  else if (Verb == "answer" && Args.size() == 2 && Args[0] == "input" && Args[1] != "cancel")
    target = FindControl(form, "Edit");  // the input box's
  else
    return Describe();
  auto* edit = dynamic_cast<const TEdit*>(target);
  // The text is shown only when a target was found and it is not a secret edit. Typing "secret"
  // into a secret edit becomes "6 characters, not shown", still quoted.
  if (target && (!edit || !edit->Secret())) return Describe();
  TScriptStep masked = *this;
  masked.Args.back() = std::to_string(Utf8Length(Args.back())) + " characters, not shown";
  return masked.Describe();
}

// The byte-order mark is skipped by measuring how much WithoutByteOrderMark removes. Because the
// loop runs while start <= size, a trailing newline gives one last empty line, which adds no step.
// Line numbers count blank and comment lines too.
TScript TScript::Parse(const std::string& text) {
  TScript script;
  int lineNo = 0;
  size_t start = text.size() - WithoutByteOrderMark(text).size();
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    ++lineNo;
    auto tokens = Tokenize(line, lineNo);
    if (!tokens.empty()) {
      TScriptStep step;
      step.Verb = tokens[0];
      step.Args.assign(tokens.begin() + 1, tokens.end());
      step.Line = lineNo;
      const StepKind* kind = FindStep(step.Verb);
      // InText false makes "call" as unknown in text as a misspelt verb.
      if (!kind || !kind->InText)
        throw EScriptError("script line " + std::to_string(lineNo) + ": unknown step '" + BriefText(step.Verb) + "'");
      if (step.Args.size() < kind->MinArgs || step.Args.size() > kind->MaxArgs)
        throw EScriptError("script line " + std::to_string(lineNo) + ": wrong number of arguments for '" + step.Verb +
                           "'");
      // Runs after the count check, so CheckAnswer and CheckKey can read Args[0] safely.
      if (kind->Check) kind->Check(step);
      script.Steps.push_back(std::move(step));
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return script;
}

// Steps are not validated here; an unknown verb or wrong argument count surfaces only when the
// step is applied.
TScript& TScript::Add(TScriptStep step) {
  Steps.push_back(std::move(step));
  return *this;
}
TScript& TScript::Type(const std::string& text) { return Add({"type", {text}, {}, 0}); }
TScript& TScript::Type(const std::string& control, const std::string& text) {
  return Add({"type", {control, text}, {}, 0});
}
TScript& TScript::Key(const std::string& key) {
  // A bad key name throws while the script is being built, not when it runs.
  ParseKey(key);
  return Add({"key", {key}, {}, 0});
}
TScript& TScript::Click(const std::string& control) { return Add({"click", {control}, {}, 0}); }
TScript& TScript::Check(const std::string& control) { return Add({"check", {control}, {}, 0}); }
TScript& TScript::Uncheck(const std::string& control) { return Add({"uncheck", {control}, {}, 0}); }
TScript& TScript::Close() { return Add({"close", {}, {}, 0}); }
TScript& TScript::Menu(std::vector<std::string> captions) { return Add({"menu", std::move(captions), {}, 0}); }
TScript& TScript::Select(const std::string& path) { return Add({"select", {path}, {}, 0}); }
TScript& TScript::AnswerMessage(const std::string& button) { return Add({"answer", {"message", button}, {}, 0}); }
TScript& TScript::AnswerInput(const std::string& text) { return Add({"answer", {"input", text}, {}, 0}); }
TScript& TScript::CancelInput() { return Add({"answer", {"input", "cancel"}, {}, 0}); }
// The kind is placed first, so AnswerDialog("open", {"cancel"}) becomes `answer open cancel`.
TScript& TScript::AnswerDialog(const std::string& kind, std::vector<std::string> words) {
  words.insert(words.begin(), kind);
  return Add({"answer", std::move(words), {}, 0});
}
TScript& TScript::Expect(const std::string& control, const std::string& property, const std::string& value) {
  return Add({"expect", {control, property, value}, {}, 0});
}
TScript& TScript::Call(std::function<void(TForm&)> callback) { return Add({"call", {}, std::move(callback), 0}); }

// FPrevious is read before this object replaces it, so the destructor can restore it.
TScriptedUser::TScriptedUser(TScript script) : FScript(std::move(script)), FPrevious(Application->InputSource()) {
  Application->SetInputSource(this);
}

TScriptedUser::~TScriptedUser() { Application->SetInputSource(FPrevious); }

// FNext advances before the step is applied, so a step that throws still counts as used and
// Remaining no longer includes it. Settle runs after each step that succeeds.
void TScriptedUser::NextInput(TForm& active) {
  if (FNext >= FScript.Steps.size())
    throw EScriptError("the script ran out while a window waits for input: " + DescribeForm(active));
  const TScriptStep& step = FScript.Steps[FNext++];
  if (OnStep) OnStep(step, active);
  Apply(step, active);
  CurrentPlatform().Settle();
}

// The opener is the active modal form, if any, and OnStep is called only when one exists. The next
// step must be "answer" with this dialog's kind. A lone "cancel" returns false without calling
// Answer. Errors from Answer gain the script line; code-built steps rethrow unchanged.
bool TScriptedUser::AnswerDesktopDialog(IAnsweredDialog& dialog) {
  const std::string kind = dialog.Kind();
  TForm* from = Application->ActiveModalForm();
  const std::string opener = from ? " (opened from " + DescribeForm(*from) + ")" : "";
  if (FNext >= FScript.Steps.size())
    throw EScriptError("the script ran out while the " + kind + " dialog waits for an answer" + opener);
  const TScriptStep& step = FScript.Steps[FNext++];
  if (OnStep && from) OnStep(step, *from);
  if (step.Verb != "answer" || step.Args.empty() || step.Args[0] != kind)
    throw EScriptError("cannot " + step.Describe() +
                       (step.Line ? " (script line " + std::to_string(step.Line) + ")" : "") + ": the " + kind +
                       " dialog is showing and waits for 'answer " + kind + " ...'" + opener);
  const std::vector<std::string> words(step.Args.begin() + 1, step.Args.end());
  if (words.size() == 1 && words[0] == "cancel") return false;
  try {
    dialog.Answer(words);
  } catch (const EScriptError& e) {
    if (!step.Line) throw;
    throw EScriptError("script line " + std::to_string(step.Line) + ": " + e.what());
  }
  return true;
}

// Peeks without advancing. Only a click on a way-out control, "close", or the Escape key taken
// with SameText is applied, through NextInput, which then advances. "Shift+Escape" is not a way
// out.
bool TScriptedUser::NextInputWhileBusy(TForm& active) {
  if (FNext >= FScript.Steps.size()) return false;
  const TScriptStep& step = FScript.Steps[FNext];
  const TControl* target = step.Verb == "click" && step.Args.size() == 1 ? FindControl(active, step.Args[0]) : nullptr;
  const bool wayOut = (target && IsWayOut(*target)) || step.Verb == "close" ||
                      (step.Verb == "key" && step.Args.size() == 1 && SameText(step.Args[0], "Escape"));
  if (!wayOut) return false;
  NextInput(active);
  return true;
}

// Every typed text is masked here, with its byte size. Two leftover steps give "2 script step(s)
// left over ...", with the steps joined by "; ".
void TScriptedUser::Finish() const {
  if (Remaining() == 0) return;
  std::string left;
  for (size_t i = FNext; i < FScript.Steps.size(); ++i) {
    // The window these steps were meant for is gone, so nobody can say whether a typed text was
    // a secret: none is shown.
    TScriptStep step = FScript.Steps[i];
    if ((step.Verb == "type" && !step.Args.empty()) ||
        (step.Verb == "answer" && step.Args.size() == 2 && step.Args[0] == "input" && step.Args[1] != "cancel"))
      step.Args.back() = std::to_string(step.Args.back().size()) + " characters, not shown";
    left += (left.empty() ? "" : "; ") + step.Describe();
  }
  throw EScriptError(std::to_string(Remaining()) + " script step(s) left over after the dialog closed: " + left);
}

TKeyStroke ParseKey(const std::string& name) {
  static const std::map<std::string, TKey> keys = [] {
    std::map<std::string, TKey> k{{"enter", TKey::Enter},
                                  {"escape", TKey::Escape},
                                  {"tab", TKey::Tab},
                                  {"space", TKey::Space},
                                  {"backspace", TKey::Backspace},
                                  {"up", TKey::Up},
                                  {"down", TKey::Down},
                                  {"left", TKey::Left},
                                  {"right", TKey::Right},
                                  {"home", TKey::Home},
                                  {"end", TKey::End},
                                  {"delete", TKey::Delete},
                                  {"insert", TKey::Insert},
                                  {"pageup", TKey::PageUp},
                                  {"pagedown", TKey::PageDown},
                                  {"f1", TKey::F1}};
    // F2 to F12 are taken as consecutive values after F2: i=2 gives F2, i=12 gives F2+10. F1 is
    // listed on its own.
    for (int i = 2; i <= 12; ++i) k["f" + std::to_string(i)] = static_cast<TKey>(static_cast<int>(TKey::F2) + i - 2);
    for (char c = 'a'; c <= 'z'; ++c) k[std::string(1, c)] = LetterKey(c);
    return k;
  }();
  static const std::map<std::string, TShiftStateItem> modifiers{
      {"ctrl", ssCtrl}, {"control", ssCtrl}, {"shift", ssShift}, {"alt", ssAlt}};
  const auto lower = [](std::string_view part) {
    std::string out;
    for (char c : part) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  // Modifiers first, each once, joined by '+': "Ctrl+Shift+Z".
  TKeyStroke stroke;
  std::string_view rest = name;
  // Splits off modifiers while a '+' is followed by more text. In "Ctrl+Shift+Z", ctrl and shift
  // are taken and "z" remains. In "Ctrl++" the last "+" stays as the key and is unknown.
  // "Ctrl+Control+X" fails because both names map to ssCtrl.
  for (size_t plus; (plus = rest.find('+')) != std::string_view::npos && plus + 1 < rest.size();) {
    const auto m = modifiers.find(lower(rest.substr(0, plus)));
    if (m == modifiers.end() || stroke.Shift.Contains(m->second))
      throw EScriptError("unknown key '" + BriefText(name) + "' (modifiers are Ctrl, Shift and Alt, each once)");
    stroke.Shift.Include(m->second);
    rest.remove_prefix(plus + 1);
  }
  const auto it = keys.find(lower(rest));
  if (it == keys.end()) throw EScriptError("unknown key '" + BriefText(name) + "'");
  // A letter alone is typing, which `type` does.
  if (IsLetterKey(it->second) && !stroke.Shift.Contains(ssCtrl) && !stroke.Shift.Contains(ssAlt))
    throw EScriptError("key '" + BriefText(name) + "' needs Ctrl or Alt (type letters with 'type')");
  stroke.Key = it->second;
  return stroke;
}

}  // namespace kel
