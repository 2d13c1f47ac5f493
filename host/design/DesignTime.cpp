/*
 * Builds the design-time registry and the editors the object inspector shows. Packages add palette
 * pages and editor registrations to one process-wide Registry. GetPropertyEditors walks the first
 * object's published properties and keeps those that every selected object shares. For each one,
 * FindPropertyEditor picks the most specific registration, or else a built-in editor chosen by the
 * property's kind. Editors read the first object's value, write every selected object, then tell
 * the designer through Modified; set and nested-object editors yield sub-rows through
 * GetProperties.
 */
#include "host/design/DesignTime.h"

#include <algorithm>
#include <map>

#include "host/formfiles/FormFiles.h"
#include "host/objects/PropertyText.h"
#include "host/objects/Strings.h"

namespace kel {

// --- The base editors ---

TPropertyEditor::TPropertyEditor(TFormDesigner* Designer, std::vector<TPersistent*> Objects, const TPropInfo& Prop)
    : FDesigner(Designer), FObjects(std::move(Objects)), FProp(Prop) {
  // At least one object is needed because GetValue and GetStrValue always read FObjects.front().
  if (FObjects.empty()) throw EInvalidOperation("a property editor needs at least one object");
  // The accessors work on the class that declares the property: every object must have this very
  // property (a set member's row, made up for the set, is checked through the set itself).
  if (FObjects.front()->ClassType().FindProperty(FProp.Name) == &FProp)
    for (const TPersistent* o : FObjects)
      if (o->ClassType().FindProperty(FProp.Name) != &FProp)
        throw EInvalidOperation("a " + o->ClassName() + " has no property " + FProp.Name + " to edit with the others");
}

// The base claims multi-selection and revert; subclasses such as TComponentNameProperty narrow
// this, and GetPropertyEditors drops rows without paMultiSelect when several objects are selected.
TPropertyAttributes TPropertyEditor::GetAttributes() const { return {paMultiSelect, paRevertable}; }

// Only the first object is read, so for a multi-selection the row shows that object's value.
std::string TPropertyEditor::GetValue() const { return PropertyDisplayText(*FObjects.front(), FProp); }

void TPropertyEditor::SetValue(const std::string&) {
  // The base has no text form to parse; each editor that accepts typed text overrides SetValue.
  throw EPropertyError("property " + FProp.Name + " is not set by typing");
}

// By default there are no drop-down values, no dialog and no nested rows, so ValueList yields an
// empty vector.
void TPropertyEditor::GetValues(const TGetStrProc&) const {}

void TPropertyEditor::Edit() {}

std::vector<std::unique_ptr<TPropertyEditor>> TPropertyEditor::GetProperties() const { return {}; }

// Collects GetValues into a vector and sorts it only when paSortList is set; stable_sort keeps
// entries that compare equal, such as "Left" and "left", in the order GetValues gave them.
std::vector<std::string> TPropertyEditor::ValueList() const {
  std::vector<std::string> values;
  GetValues([&](const std::string& s) { values.push_back(s); });
  if (GetAttributes().Contains(paSortList))
    std::stable_sort(values.begin(), values.end(), [](const std::string& a, const std::string& b) {
      return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Only A to Z are folded, by adding 32 ('A' 65 becomes 'a' 97); every other byte compares
        // as it is.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        return lower(x) < lower(y);
      });
    });
  return values;
}

void TPropertyEditor::SetStrValue(const std::string& Value) {
  // Every selected object is written first, and the designer is told once afterwards.
  for (TPersistent* o : FObjects) FProp.SetStr(*o, Value);
  Modified();
}

void TPropertyEditor::Modified() const {
  // With a null designer the change is still made, but nobody is told.
  if (FDesigner) FDesigner->Modified();
}

void TComponentEditor::Edit() {}

// Serialises the component with WriteComponent, so the clipboard holds the same text a form file
// would.
std::string TComponentEditor::Copy() { return WriteComponent(*FComponent); }

void TDefaultEditor::Edit() {
  // The events are tried in this fixed order, and the first one the class declares as a
  // method-kind property is opened. A same-named property of another kind is skipped, and when
  // nothing matches a double-click does nothing.
  for (const char* event : {"OnCreate", "OnChange", "OnClick"}) {
    const TPropInfo* p = Component()->ClassType().FindProperty(event);
    if (p && p->Kind == TTypeKind::Method) {
      if (Designer()) Designer()->EditEvent(Component(), p->Name);
      return;
    }
  }
}

namespace {

// --- The built-in editors, one per kind of property ---

// Values written as in form files: numbers, enumeration names, True/False, colour names.
class TOrdinalTextProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  // Parses through SetPropertyText, the path form files take, so the spellings it accepts are
  // those of a loaded form. Modified runs only if every object was set without raising.
  void SetValue(const std::string& Value) override {
    for (int i = 0; i < PropCount(); ++i) SetPropertyText(*GetComponent(i), Prop().Name, Value);
    Modified();
  }
};

class TIntegerProperty : public TOrdinalTextProperty {
 public:
  using TOrdinalTextProperty::TOrdinalTextProperty;
  TPropertyAttributes GetAttributes() const override {
    // An integer with identifier names gets a sorted drop-down of those names from
    // Idents->Entries; a plain integer is only typed.
    if (Prop().Idents) return {paMultiSelect, paValueList, paSortList, paRevertable};
    return {paMultiSelect, paRevertable};
  }
  void GetValues(const TGetStrProc& Proc) const override {
    if (Prop().Idents)
      for (const auto& [value, name] : Prop().Idents->Entries) Proc(name);
  }
};

class TFloatProperty : public TOrdinalTextProperty {
 public:
  using TOrdinalTextProperty::TOrdinalTextProperty;
};

class TEnumProperty : public TOrdinalTextProperty {
 public:
  using TOrdinalTextProperty::TOrdinalTextProperty;
  TPropertyAttributes GetAttributes() const override { return {paMultiSelect, paValueList, paSortList, paRevertable}; }
  void GetValues(const TGetStrProc& Proc) const override {
    // Booleans share this editor with enumerations; their two values are listed by hand because
    // there is no Enum table to read them from.
    if (Prop().Kind == TTypeKind::Boolean) {
      Proc("False"), Proc("True");
      return;
    }
    // Names arrive in declaration order; ValueList sorts them because paSortList is set.
    for (const auto& name : Prop().Enum->Names) Proc(name);
  }
};

// One character; one that cannot be shown (#0 for none) is written as # and its code.
class TCharProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  std::string GetValue() const override {
    // Codes 33 to 126 show as the character itself; anything else, space included, shows as # and
    // a decimal code, so a tab gives "#9" and space gives "#32".
    const auto c = static_cast<unsigned char>(Prop().GetOrd(*GetComponent(0)));
    return c > 32 && c < 127 ? std::string(1, static_cast<char>(c)) : "#" + std::to_string(c);
  }
  void SetValue(const std::string& Value) override {
    // Starting at -1 means any text that is neither one character nor # with one to three digits
    // fails the range check. A lone "#" is one character and sets code 35; "#300" passes the digit
    // test but is refused as above 255; "#1234" is too long.
    int code = -1;
    if (Value.size() == 1) {
      code = static_cast<unsigned char>(Value[0]);
    } else if (Value.size() > 1 && Value.size() <= 4 && Value[0] == '#' &&
               Value.find_first_not_of("0123456789", 1) == std::string::npos) {
      // At most three digits reach stoi, so it cannot overflow.
      code = std::stoi(Value.substr(1));
    }
    if (code < 0 || code > 255)
      throw EPropertyError(Prop().Name + " takes one character or #0 to #255, not \"" + Value + "\"");
    // All checks finish before any object is written, so a refused value leaves the whole
    // selection unchanged.
    for (int i = 0; i < PropCount(); ++i) Prop().SetOrd(*GetComponent(i), code);
    Modified();
  }
};

// One member of a set, shown as a True/False row under the set.
const TPropInfo& SetElementInfo(const TPropInfo& set, int element) {
  // Makes one synthetic TPropInfo per pair of set property and element, kept for the whole run.
  // This matters because TPropertyEditor holds FProp by reference, and the rows must outlive the
  // call that built them.
  static std::map<std::pair<const TPropInfo*, int>, TPropInfo> cache;
  auto [it, fresh] = cache.try_emplace({&set, element});
  if (fresh) {
    TPropInfo& p = it->second;
    p.Name = set.Enum->NameOf(element);
    p.Kind = TTypeKind::Boolean;
    p.TypeName = "Boolean";
    // The element index is its bit, so element 3 uses 0x8; the shift is defined only for elements
    // below 64.
    const uint64_t bit = uint64_t{1} << element;
    const TPropInfo* owner = &set;
    // Reads the whole set through the owning property and gives 1 when this bit is on.
    p.GetOrd = [owner, bit](const TObject& o) { return int64_t{(static_cast<uint64_t>(owner->GetOrd(o)) & bit) != 0}; };
    // Reads the current set, changes only this bit and writes the whole set back, so the other
    // members are kept: bits 0b101 with element 1 set to True write 0b111.
    p.SetOrd = [owner, bit](TObject& o, int64_t v) {
      const auto bits = static_cast<uint64_t>(owner->GetOrd(o));
      owner->SetOrd(o, static_cast<int64_t>(v ? bits | bit : bits & ~bit));
    };
  }
  return it->second;
}

class TSetElementProperty : public TEnumProperty {
 public:
  using TEnumProperty::TEnumProperty;
  // Only True or False are accepted, in any letter case; other text raises before any object
  // changes.
  void SetValue(const std::string& Value) override {
    bool on;
    if (SameText(Value, "True"))
      on = true;
    else if (SameText(Value, "False"))
      on = false;
    else
      throw EPropertyError(Prop().Name + " is True or False, not \"" + Value + "\"");
    for (int i = 0; i < PropCount(); ++i) Prop().SetOrd(*GetComponent(i), on);
    Modified();
  }
};

class TSetProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() const override {
    // The set row itself cannot be typed; its members change through the True/False rows below it.
    return {paMultiSelect, paSubProperties, paReadOnly, paRevertable};
  }
  // Makes one TSetElementProperty per enumeration name, each over the whole selection, so toggling
  // a member applies to every selected object.
  std::vector<std::unique_ptr<TPropertyEditor>> GetProperties() const override {
    std::vector<TPersistent*> objects;
    for (int i = 0; i < PropCount(); ++i) objects.push_back(GetComponent(i));
    std::vector<std::unique_ptr<TPropertyEditor>> rows;
    for (int e = 0; e < static_cast<int>(Prop().Enum->Names.size()); ++e)
      rows.push_back(std::make_unique<TSetElementProperty>(Designer(), objects, SetElementInfo(Prop(), e)));
    return rows;
  }
};

// A nested object (a font, margins, a string list): its own properties as rows below it.
class TClassProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() const override { return {paMultiSelect, paSubProperties, paReadOnly}; }
  // When any selected object's property is null or not a TPersistent, no sub-rows are offered,
  // because every row must apply to all the objects.
  std::vector<std::unique_ptr<TPropertyEditor>> GetProperties() const override {
    std::vector<TPersistent*> nested;
    for (int i = 0; i < PropCount(); ++i)
      if (auto* p = dynamic_cast<TPersistent*>(Prop().GetObj(*GetComponent(i)))) nested.push_back(p);
    if (nested.size() != static_cast<size_t>(PropCount())) return {};
    // Recurses with the nested objects as the new selection, so their shared properties become the
    // sub-rows.
    return GetPropertyEditors(Designer(), nested);
  }
};

// A string list: its ellipsis lets the designer edit the lines.
class TStringsProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() const override { return {paMultiSelect, paDialog, paReadOnly}; }
  void Edit() override {
    // The dialog starts from the first object's lines; when the value is not a TStrings or there
    // is no designer, nothing happens.
    auto* first = dynamic_cast<TStrings*>(Prop().GetObj(*GetComponent(0)));
    if (!first || !Designer()) return;
    std::vector<std::string> lines;
    for (int i = 0; i < first->Count(); ++i) lines.push_back(first->Strings(i));
    // The title is the class name, a dot and the property name; a cancelled dialog leaves every
    // object unchanged.
    if (!Designer()->EditLines(GetComponent(0)->ClassName() + "." + Prop().Name, lines)) return;
    TStringList edited;
    for (const auto& line : lines) edited.Add(line);
    for (int i = 0; i < PropCount(); ++i) {
      // Without a setter, the list the getter returns is overwritten in place by Assign.
      if (Prop().SetObj)
        Prop().SetObj(*GetComponent(i), &edited);  // the setter copies
      else if (auto* list = dynamic_cast<TStrings*>(Prop().GetObj(*GetComponent(i))))
        list->Assign(&edited);
    }
    Modified();
  }
};

// A component's name. Two components cannot share one, so it is edited for one at a time: for
// several, the first would be renamed before the second refused the name.
class TComponentNameProperty : public TStringProperty {
 public:
  using TStringProperty::TStringProperty;
  // An empty attribute set has no paMultiSelect, so GetPropertyEditors leaves the Name row out for
  // a multi-selection, and it has no paRevertable.
  TPropertyAttributes GetAttributes() const override { return {}; }
  void SetValue(const std::string& Value) override {
    // Guards callers that build this editor directly for several objects rather than going through
    // GetPropertyEditors.
    if (PropCount() > 1) throw EPropertyError("only one component at a time can be renamed");
    TStringProperty::SetValue(Value);
  }
};

// A reference to another component of the form: chosen by name.
class TComponentProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() const override { return {paMultiSelect, paValueList, paSortList, paRevertable}; }
  void GetValues(const TGetStrProc& Proc) const override {
    TComponent* root = Designer() ? Designer()->Root() : nullptr;
    if (!root) return;
    for (int i = 0; i < root->ComponentCount(); ++i) {
      TComponent* c = root->Components(i);
      // Unnamed components are left out because a reference is chosen and set by name.
      if (!c->Name().empty() && c->InheritsFrom(*Prop().PropClass)) Proc(c->Name());
    }
  }
  void SetValue(const std::string& Value) override {
    TComponent* target = nullptr;
    // Empty text clears the reference to null; any other name must be found among the root's
    // components, or nothing changes.
    if (!Value.empty()) {
      TComponent* root = Designer() ? Designer()->Root() : nullptr;
      target = root ? root->FindComponent(Value) : nullptr;
      if (!target) throw EPropertyError("the form has no component named " + Value);
    }
    // A reference without a setter is refused before any object is written.
    if (!Prop().SetObj) throw EPropertyError(Prop().Name + " cannot be set");
    for (int i = 0; i < PropCount(); ++i) Prop().SetObj(*GetComponent(i), target);
    Modified();
  }
};

template <class E>
TPropertyEditorClass BuiltIn(const char* name) {
  return PropertyEditorClass<E>(name);
}

// Null for events.
const TPropertyEditorClass* BuiltInEditor(const TPropInfo& p) {
  // Each built-in editor class is made once, on the first call, and returned by address, so the
  // pointers stay valid for the whole run.
  static const TPropertyEditorClass integer = BuiltIn<TIntegerProperty>("TIntegerProperty"),
                                    chars = BuiltIn<TCharProperty>("TCharProperty"),
                                    enums = BuiltIn<TEnumProperty>("TEnumProperty"),
                                    sets = BuiltIn<TSetProperty>("TSetProperty"),
                                    floats = BuiltIn<TFloatProperty>("TFloatProperty"),
                                    strings = BuiltIn<TStringProperty>("TStringProperty"),
                                    classes = BuiltIn<TClassProperty>("TClassProperty"),
                                    components = BuiltIn<TComponentProperty>("TComponentProperty"),
                                    lists = BuiltIn<TStringsProperty>("TStringsProperty"),
                                    names = BuiltIn<TComponentNameProperty>("TComponentNameProperty");
  switch (p.Kind) {
    case TTypeKind::Integer:
      return &integer;
    case TTypeKind::Char:
      return &chars;
    case TTypeKind::Boolean:
    case TTypeKind::Enumeration:
      return &enums;
    case TTypeKind::Set:
      return &sets;
    case TTypeKind::Float:
      return &floats;
    case TTypeKind::String:
      // Only the Name property declared on TComponent, matched by identity, gets the rename
      // editor; every other string property gets the plain string editor.
      return &p == TComponent::StaticClass().FindProperty("Name") ? &names : &strings;
    case TTypeKind::Class:
      if (p.IsComponentRef()) return &components;
      return p.PropClass && p.PropClass->InheritsFrom(TStrings::StaticClass()) ? &lists : &classes;
    // Events yield null, and GetPropertyEditor passes that on, so GetPropertyEditors adds no row
    // for them.
    case TTypeKind::Method:
      break;
  }
  return nullptr;
}

// --- The registry ---

struct Registry {
  std::vector<TPalettePage> Pages;
  std::vector<TPropertyEditorRegistration> PropertyEditors;
  std::vector<TComponentEditorRegistration> ComponentEditors;
};

Registry& TheRegistry() {
  // A function-local static, so the registry exists before the first registration whichever
  // package runs first.
  static Registry registry;
  return registry;
}

// Counts the class and its ancestors: a null class gives 0, so a registration for any class ranks
// below one for a named class.
int Depth(const TClassInfo* c) {
  int d = 0;
  for (; c; c = c->Parent()) ++d;
  return d;
}

// Ranks matches by depth of ComponentClass first, then by whether a name is given, using one pair
// comparison. A depth-3 unnamed registration beats a depth-2 named one, and at depth 3 a named one
// beats an unnamed one.
const TPropertyEditorClass* FindPropertyEditor(const TPersistent& object, const TPropInfo& prop) {
  const TPropertyEditorRegistration* best = nullptr;
  // -1 is below every real depth, so the first match always replaces "none".
  std::pair<int, bool> bestRank{-1, false};
  for (const auto& r : TheRegistry().PropertyEditors) {  // later ones win ties
    // The type name must match exactly; the property name is compared ignoring case.
    if (r.PropertyType != prop.TypeName) continue;
    if (r.ComponentClass && !object.InheritsFrom(*r.ComponentClass)) continue;
    if (!r.PropertyName.empty() && !SameText(r.PropertyName, prop.Name)) continue;
    const std::pair<int, bool> rank{Depth(r.ComponentClass), !r.PropertyName.empty()};
    // Because the test is >=, among equal ranks the latest registration wins.
    if (rank >= bestRank) best = &r, bestRank = rank;
  }
  if (best) return &best->EditorClass;
  // Falls back to the built-in editor for the kind, which is null for events.
  return BuiltInEditor(prop);
}

}  // namespace

void RegisterComponents(const std::string& Page, std::initializer_list<const TClassInfo*> Classes) {
  auto& pages = TheRegistry().Pages;
  // Pages keep the order in which they were first named; a later call with the same page name
  // appends to that page.
  auto page = std::find_if(pages.begin(), pages.end(), [&](const TPalettePage& p) { return p.Name == Page; });
  if (page == pages.end()) page = pages.insert(pages.end(), TPalettePage{Page, {}});
  for (const TClassInfo* c : Classes) {
    // A null entry throws after the classes before it in the list were already registered and
    // placed.
    if (!c) throw EComponentError("a null class cannot go on palette page " + Page);
    RegisterClass(*c);
    page->Classes.push_back(c);
  }
}

void RegisterPropertyEditor(const std::string& PropertyType, const TClassInfo* ComponentClass,
                            const std::string& PropertyName, TPropertyEditorClass EditorClass) {
  // Appended in call order, which FindPropertyEditor uses to break ties.
  TheRegistry().PropertyEditors.push_back({PropertyType, ComponentClass, PropertyName, std::move(EditorClass)});
}

void RegisterComponentEditor(const TClassInfo* ComponentClass, TComponentEditorClass EditorClass) {
  TheRegistry().ComponentEditors.push_back({ComponentClass, std::move(EditorClass)});
}

const std::vector<TPalettePage>& PalettePages() { return TheRegistry().Pages; }
const std::vector<TPropertyEditorRegistration>& PropertyEditorRegistrations() { return TheRegistry().PropertyEditors; }
const std::vector<TComponentEditorRegistration>& ComponentEditorRegistrations() {
  return TheRegistry().ComponentEditors;
}

// Assigns a fresh Registry, so pointers to earlier entries no longer refer to registrations.
void ClearDesignRegistrations() { TheRegistry() = Registry{}; }

std::unique_ptr<TPropertyEditor> GetPropertyEditor(TFormDesigner* Designer, std::vector<TPersistent*> Objects,
                                                   const TPropInfo& Prop) {
  // The first object chooses the editor; the editor's constructor then checks that the others have
  // this same property.
  if (Objects.empty()) return nullptr;
  const TPropertyEditorClass* editor = FindPropertyEditor(*Objects.front(), Prop);
  if (!editor) return nullptr;
  return editor->Create(Designer, std::move(Objects), Prop);
}

std::vector<std::unique_ptr<TPropertyEditor>> GetPropertyEditors(TFormDesigner* Designer,
                                                                 std::vector<TPersistent*> Objects) {
  std::vector<std::unique_ptr<TPropertyEditor>> rows;
  if (Objects.empty()) return rows;
  // Rows follow the first object's declaration order.
  for (const TPropInfo* p : Objects.front()->ClassType().Properties()) {
    // Objects of different classes share the rows they have in common.
    if (!std::all_of(Objects.begin(), Objects.end(),
                     [p](const TPersistent* o) { return o->ClassType().FindProperty(p->Name) == p; }))
      continue;
    // A null editor, from an event, adds no row.
    if (auto editor = GetPropertyEditor(Designer, Objects, *p))
      // A row that cannot be edited for several objects is not offered for several.
      if (Objects.size() == 1 || editor->GetAttributes().Contains(paMultiSelect)) rows.push_back(std::move(editor));
  }
  return rows;
}

// The same lookup as GetPropertyEditor without building an editor; empty for events.
std::string PropertyEditorName(const TPersistent& Object, const TPropInfo& Prop) {
  const TPropertyEditorClass* editor = FindPropertyEditor(Object, Prop);
  return editor ? editor->Name : std::string();
}

namespace {
// Follows the property rule using depth only: null-class registrations are never matched, the
// deeper class wins, and >= lets later ones win ties.
const TComponentEditorRegistration* FindComponentEditor(const TComponent& component) {
  const TComponentEditorRegistration* best = nullptr;
  int bestDepth = -1;
  for (const auto& r : TheRegistry().ComponentEditors)
    if (r.ComponentClass && component.InheritsFrom(*r.ComponentClass) && Depth(r.ComponentClass) >= bestDepth)
      best = &r, bestDepth = Depth(r.ComponentClass);
  return best;
}
}  // namespace

std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* Component, TFormDesigner* Designer) {
  // Never returns null, since an unregistered class gets TDefaultEditor.
  if (const auto* r = FindComponentEditor(*Component)) return r->EditorClass.Create(Component, Designer);
  return std::make_unique<TDefaultEditor>(Component, Designer);
}

std::string ComponentEditorName(const TComponent& Component) {
  const auto* r = FindComponentEditor(Component);
  // The name matches the fallback class that GetComponentEditor would build.
  return r ? r->EditorClass.Name : "TDefaultEditor";
}

}  // namespace kel
