#include "apps/keldialogs/DesignSession.h"

#include <algorithm>
#include <utility>

#include "KELDialogs.h"
#include "apps/keldialogs/Runner.h"
#include "design/KELDlgReg.h"
#include "host/base/Assert.h"
#include "host/base/AtomicSave.h"
#include "host/base/SysUtils.h"
#include "host/base/Utf8.h"
#include "host/data/DBTables.h"
#include "host/formfiles/FormFiles.h"
#include "host/objects/Strings.h"
#include "resources/KELResources.h"

namespace kel::app {

void LoadDesignPackage() {
  static const bool loaded = [] {
    RegisterKELClasses();
    RegisterKELResources();
    Register();
    // The framework's own components that the library's dialogs refer to, on a page of their own
    // after the package's, so a person can build a data-aware form from the palette alone.
    RegisterComponents("Data Access", {&TTable::StaticClass(), &TDataSource::StaticClass()});
    // The main menu a text viewer merges into its bar; its items are made in the menu editor.
    RegisterComponents("Standard", {&TMainMenu::StaticClass()});
    return true;
  }();
  (void)loaded;
}

TDesignSession::TDesignSession(std::string path) : TDesignSession(std::move(path), nullptr) {
  FRoot = std::make_unique<TForm>(nullptr);
  FRoot->SetName("Form1");
  FSavedText = Text();  // an empty form has nothing to lose
}

TDesignSession::TDesignSession(std::string path, std::unique_ptr<TComponent> root)
    : FPath(std::move(path)), FRoot(std::move(root)) {
  LoadDesignPackage();
  if (FRoot) FSavedText = Text();
}

TDesignSession::~TDesignSession() = default;

std::unique_ptr<TDesignSession> TDesignSession::Open(const std::string& path) {
  LoadDesignPackage();
  std::unique_ptr<TComponent> root(ReadComponent(ReadFileBytes(path), nullptr));
  return std::unique_ptr<TDesignSession>(new TDesignSession(path, std::move(root)));
}

namespace {
// A file that holds one dialog rather than a form: its root is a dialog component, the page
// setup dialog (a common dialog) among them.
bool HoldsOneDialog(const TComponent* root) {
  return dynamic_cast<const TKELDialogComponent*>(root) || dynamic_cast<const TKELPageSetupDialog*>(root);
}
}  // namespace

std::vector<TComponent*> TDesignSession::Components() const {
  if (HoldsOneDialog(FRoot.get())) return {FRoot.get()};
  // Those that live inside another (menu items) are shown there, not here.
  std::vector<TComponent*> out;
  FRoot->GetChildren([&](TComponent* c) { out.push_back(c); }, FRoot.get());
  return out;
}

TComponent* TDesignSession::Find(const std::string& name) const {
  for (TComponent* c : Components())
    if (SameText(c->Name(), name)) return c;
  if (!HoldsOneDialog(FRoot.get()))
    if (TComponent* c = FRoot->FindComponent(name)) return c;
  throw EInvalidOperation("the form has no component named " + name);
}

std::string TDesignSession::FreeName(const std::string& base) const {
  std::string name;
  for (int n = 1; name.empty() || FRoot->FindComponent(name) || SameText(name, FRoot->Name()); ++n)
    name = base + std::to_string(n);
  return name;
}

TComponent* TDesignSession::Add(const std::string& className) {
  const TClassInfo* info = FindClass(className);
  bool onPalette = false;
  for (const auto& page : PalettePages())
    for (const TClassInfo* c : page.Classes) onPalette = onPalette || c == info;
  if (!info || !onPalette) throw EInvalidOperation(className + " is not on the palette");
  if (HoldsOneDialog(FRoot.get()))
    throw EInvalidOperation("this form file holds a single dialog; components go on a form");
  const std::string name = FreeName(ComponentBaseName(info->Name()));
  TComponent* added = nullptr;
  Recorded([&] {
    std::unique_ptr<TComponent> component(static_cast<TComponent*>(info->Create(FRoot.get())));
    component->SetName(name);
    added = component.release();  // the form owns it now
  });
  return added;
}

namespace {

// The published references (Name.Prop, nested ones dotted) that point at `target`.
void FindReferences(const TObject& obj, const TComponent* target, const std::string& prefix, int depth,
                    std::vector<std::string>& out) {
  for (const TPropInfo* p : obj.ClassType().Properties()) {
    if (p->Kind != TTypeKind::Class || !p->GetObj) continue;
    const TObject* value = p->GetObj(obj);
    if (p->IsComponentRef()) {
      if (value && value == target) out.push_back(prefix + p->Name);
    } else if (value && depth < 8) {
      FindReferences(*value, target, prefix + p->Name + ".", depth + 1, out);
    }
  }
}

std::vector<std::string> ReferencesTo(const TComponent& root, const TComponent* target) {
  std::vector<std::string> out;
  FindReferences(root, target, root.Name() + ".", 0, out);
  for (int i = 0; i < root.ComponentCount(); ++i)
    FindReferences(*root.Components(i), target, root.Components(i)->Name() + ".", 0, out);
  return out;
}

// What lives inside `c` (a menu's items and theirs), innermost last.
void Descendants(const TComponent& c, const TComponent& root, std::vector<TComponent*>& out) {
  c.GetChildren(
      [&](TComponent* child) {
        out.push_back(child);
        Descendants(*child, root, out);
      },
      &root);
}

}  // namespace

std::vector<std::string> TDesignSession::Delete(TComponent* component) {
  if (!component || component == FRoot.get() || component->Owner() != FRoot.get())
    throw EInvalidOperation("only a component on the form can be deleted");
  std::vector<TComponent*> going{component};
  Descendants(*component, *FRoot, going);
  std::vector<std::string> cleared;
  for (TComponent* c : going)
    for (std::string& ref : ReferencesTo(*FRoot, c))
      if (std::find(going.begin(), going.end(), FRoot->FindComponent(ref.substr(0, ref.find('.')))) == going.end())
        cleared.push_back(std::move(ref));
  Recorded([&] {
    for (auto it = going.rbegin(); it != going.rend(); ++it) delete *it;
  });
  // Every holder asked to hear of its going; one that kept the pointer would now dangle.
  KEL_ASSERT(ReferencesTo(*FRoot, component).empty());
  return cleared;
}

namespace {

TMenuItem* ItemsOf(const TComponent* parent) {
  if (auto* menu = dynamic_cast<const TMainMenu*>(parent)) return menu->Items();
  return const_cast<TMenuItem*>(dynamic_cast<const TMenuItem*>(parent));
}

// A name from a caption, as a person would give it: &File gives File, a divider N.
std::string NameBase(const std::string& caption) {
  std::string base;
  for (char c : caption)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') base += c;
  if (base.empty() || (base[0] >= '0' && base[0] <= '9')) return caption == "-" || caption.empty() ? "N" : "Item";
  return base;
}

}  // namespace

std::vector<TMenuItem*> TDesignSession::MenuItems(const TComponent* parent) {
  std::vector<TMenuItem*> out;
  if (TMenuItem* items = ItemsOf(parent))
    for (int i = 0; i < items->Count(); ++i) out.push_back(items->Items(i));
  return out;
}

TMenuItem* TDesignSession::AddMenuItem(TComponent* parent, int index, const std::string& caption) {
  TMenuItem* into = ItemsOf(parent);
  if (!into || parent->Owner() != FRoot.get())
    throw EInvalidOperation("menu items go into a main menu or a menu item of the form");
  const std::string name = FreeName(NameBase(caption));
  TMenuItem* added = nullptr;
  Recorded([&] {
    auto item = std::make_unique<TMenuItem>(FRoot.get());
    item->SetName(name);
    item->SetCaption(caption);
    into->Insert(index, item.get());
    added = item.release();  // the form owns it, its parent shows it
  });
  return added;
}

void TDesignSession::SetMenuCaption(TMenuItem* item, const std::string& caption) {
  if (!item || item->Owner() != FRoot.get()) throw EInvalidOperation("only a menu item of the form has a caption here");
  const std::string old = NameBase(item->Caption()), name = item->Name();
  const bool named = name.size() > old.size() && name.compare(0, old.size(), old) == 0 &&
                     std::all_of(name.begin() + static_cast<std::ptrdiff_t>(old.size()), name.end(),
                                 [](char c) { return c >= '0' && c <= '9'; });
  Recorded([&] {
    item->SetCaption(caption);
    if (named && NameBase(caption) != old) item->SetName(FreeName(NameBase(caption)));
  });
}

void TDesignSession::MoveMenuItem(TMenuItem* item, TComponent* parent, int index) {
  TMenuItem* into = ItemsOf(parent);
  if (!item || item->Owner() != FRoot.get() || !into || parent->Owner() != FRoot.get())
    throw EInvalidOperation("menu items move within the main menus of the form");
  for (TMenuItem* up = into; up; up = up->ParentItem())
    if (up == item) throw EInvalidOperation(item->Name() + " cannot go inside itself");
  Recorded([&] {
    // Taken out first, so an index counts the places it may go to.
    if (item->ParentItem()) item->ParentItem()->Remove(item);
    into->Insert(index, item);
  });
}

void TDesignSession::Recorded(const std::function<void()>& action) {
  std::string before = Text();
  auto record = [&] {
    if (Text() == before) return;
    FUndo.push_back(std::move(before));
    FRedo.clear();
  };
  try {
    action();
  } catch (...) {
    record();  // what happened before the failure is an edit too
    throw;
  }
  record();
}

void TDesignSession::Restore(const std::string& text) {
  std::unique_ptr<TComponent> root(ReadComponent(text, nullptr));
  FRoot = std::move(root);
}

void TDesignSession::Undo() {
  if (FUndo.empty()) return;
  std::string current = Text();
  Restore(FUndo.back());
  FUndo.pop_back();
  FRedo.push_back(std::move(current));
}

void TDesignSession::Redo() {
  if (FRedo.empty()) return;
  std::string current = Text();
  Restore(FRedo.back());
  FRedo.pop_back();
  FUndo.push_back(std::move(current));
}

namespace {

void AddRows(std::vector<TInspectorRow>& rows, std::vector<std::unique_ptr<TPropertyEditor>> editors,
             const std::string& prefix, int depth) {
  for (auto& e : editors) {
    TInspectorRow row;
    row.Path = prefix + e->GetName();
    row.Depth = depth;
    row.Value = e->GetValue();
    row.Attributes = e->GetAttributes();
    row.Editor = PropertyEditorName(*e->GetComponent(0), e->Prop());
    if (row.Attributes.Contains(paValueList)) {
      try {
        row.Values = e->ValueList();
      } catch (const std::exception& ex) {
        row.Error = ex.what();
      }
    }
    rows.push_back(std::move(row));
    // Deep nesting (a font inside a font) stops at a sensible depth.
    if (rows.back().Attributes.Contains(paSubProperties) && depth < 8)
      AddRows(rows, e->GetProperties(), rows.back().Path + ".", depth + 1);
  }
}

}  // namespace

std::vector<TInspectorRow> TDesignSession::Inspect(TComponent* component) const {
  std::vector<TInspectorRow> rows;
  AddRows(rows, GetPropertyEditors(const_cast<TDesignSession*>(this), {component}), "", 0);
  return rows;
}

std::unique_ptr<TPropertyEditor> TDesignSession::EditorAt(TComponent* component, const std::string& path) {
  std::vector<std::unique_ptr<TPropertyEditor>> level = GetPropertyEditors(this, {component});
  size_t start = 0;
  for (;;) {
    const size_t dot = path.find('.', start);
    const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    std::unique_ptr<TPropertyEditor> found;
    for (auto& e : level)
      if (SameText(e->GetName(), name)) found = std::move(e);
    if (!found) throw EPropertyError(component->Name() + " has no property " + path);
    if (dot == std::string::npos) return found;
    level = found->GetProperties();
    start = dot + 1;
  }
}

void TDesignSession::CheckName(TComponent* component, const std::string& path, const std::string& value) const {
  // Names the saved file could not give back: none (references to the component would be left
  // out), nil (read as no component), and the form's own (a component on it cannot share it).
  if (!SameText(path, "Name")) return;
  if (value.empty() || SameText(value, "nil"))
    throw EPropertyError("'" + value + "' cannot name a component in a form file");
  if (component != FRoot.get() && SameText(value, FRoot->Name()))
    throw EPropertyError("the form is named " + FRoot->Name() + ", so a component on it cannot be");
}

namespace {

// What a property takes, in a person's words.
std::string ExpectedKind(const TPropInfo& p) {
  auto names = [&](const char* open, const char* close) {
    std::string out = open;
    for (size_t i = 0; i < p.Enum->Names.size(); ++i) out += (i ? ", " : "") + p.Enum->Names[i];
    return out + close;
  };
  switch (p.Kind) {
    case TTypeKind::Integer:
      if (p.Idents) return "a name such as " + p.Idents->Entries.front().second + " or a number";
      if (p.MinOrd > INT32_MIN || p.MaxOrd < INT32_MAX)
        return "a whole number from " + std::to_string(p.MinOrd) + " to " + std::to_string(p.MaxOrd);
      return "a whole number";
    case TTypeKind::Float:
      return "a number such as 12.5";
    case TTypeKind::Boolean:
      return "True or False";
    case TTypeKind::Char:
      return "one character";
    case TTypeKind::Enumeration:
      return "one of " + names("", "");
    case TTypeKind::Set:
      return "a set of " + names("[", "]");
    case TTypeKind::String:
      return "text";
    case TTypeKind::Class:
      return p.IsComponentRef() ? "the name of a component on the form" : "a value of its own";
    case TTypeKind::Method:
      break;
  }
  return "a value of its own";
}

// A value that does not fit its row, said without the parser's words: the property, what it
// takes, and what was typed (cut when long, never a secret).
std::string PlainValueError(const std::string& path, const TPropInfo& p, const std::string& value) {
  std::string shown = EscapedText(value);
  if (shown.size() > 40) {
    size_t cut = 0;
    while (cut + Utf8CharSize(shown, cut) <= 37) cut += Utf8CharSize(shown, cut);
    shown = shown.substr(0, cut) + "...";
  }
  return path + " takes " + ExpectedKind(p) + ", not " + (p.SecretFlag ? "what was typed" : "\"" + shown + "\"");
}

}  // namespace

void TDesignSession::SetProperty(TComponent* component, const std::string& path, const std::string& value) {
  auto editor = EditorAt(component, path);
  if (editor->GetAttributes().Contains(paReadOnly)) throw EPropertyError(path + " is read-only");
  CheckName(component, path, value);
  try {
    Recorded([&] { editor->SetValue(value); });
  } catch (const EFormFileError&) {
    throw EPropertyError(PlainValueError(path, editor->Prop(), value));
  }
}

void TDesignSession::SetSetting(TComponent* component, const std::string& path, const std::string& value) {
  // The rows the inspector will not let a person type into stay closed here too, but for the
  // values a form file writes whole: a set ([fsBold]) and a string list (('a' 'b')).
  auto editor = EditorAt(component, path);
  const TPropInfo& prop = editor->Prop();
  const bool whole =
      prop.Kind == TTypeKind::Set || (prop.Kind == TTypeKind::Class && prop.PropClass && !prop.IsComponentRef() &&
                                      prop.PropClass->InheritsFrom(TStrings::StaticClass()));
  if (editor->GetAttributes().Contains(paReadOnly) && !whole) throw EPropertyError(path + " is read-only");
  CheckName(component, path, value);
  Recorded([&] { ApplySetting(*component, path, value); });
}

void TDesignSession::EditProperty(TComponent* component, const std::string& path) {
  auto editor = EditorAt(component, path);
  if (!editor->GetAttributes().Contains(paDialog)) throw EPropertyError(path + " has no ellipsis button");
  Recorded([&] { editor->Edit(); });
}

std::vector<std::string> TDesignSession::Verbs(TComponent* component) {
  auto editor = GetComponentEditor(component, this);
  std::vector<std::string> verbs;
  for (int i = 0; i < editor->GetVerbCount(); ++i) verbs.push_back(editor->GetVerb(i));
  return verbs;
}

void TDesignSession::ExecuteVerb(TComponent* component, int index) {
  Recorded([&] { GetComponentEditor(component, this)->ExecuteVerb(index); });
}

void TDesignSession::DoubleClick(TComponent* component) {
  Recorded([&] { GetComponentEditor(component, this)->Edit(); });
}

std::string TDesignSession::Text() const { return WriteComponent(*FRoot); }

void TDesignSession::Save() {
  // Atomically, keeping the file's permissions (it may hold a password) and any link to it.
  const std::string text = Text();
  SaveFileAtomically(FPath, text);
  FSavedText = text;
}

void TDesignSession::SaveAs(const std::string& path) {
  const std::string previous = std::exchange(FPath, path);
  try {
    Save();
  } catch (...) {
    FPath = previous;  // the next Save goes where the form came from
    throw;
  }
}

}  // namespace kel::app
