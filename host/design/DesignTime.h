// The design-time layer: what a form designer shows for a component and how it edits it.
// A package registers its components on named palette pages, property editors for the rows of
// the object inspector and component editors for double-clicks and context menus; the
// designer asks the registry which editor serves a property or a component.
#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/objects/Classes.h"

namespace kel {

class TStrings;

// What the inspector offers for a property; stored as a byte, bit 0 first.
enum TPropertyAttribute : uint8_t {
  paValueList,      // a drop-down of values (GetValues)
  paSubProperties,  // nested rows (GetProperties)
  paDialog,         // an ellipsis button (Edit)
  paMultiSelect,    // editable for several selected components at once
  paAutoUpdate,     // SetValue at every key, not only on Enter
  paSortList,       // the drop-down is sorted
  paReadOnly,       // the value cannot be typed
  paRevertable      // can go back to its inherited value
};
KEL_ENUM(TPropertyAttribute, "paValueList", "paSubProperties", "paDialog", "paMultiSelect", "paAutoUpdate",
         "paSortList", "paReadOnly", "paRevertable");
using TPropertyAttributes = TSet<TPropertyAttribute>;

using TGetStrProc = std::function<void(const std::string& S)>;

// The designer as the editors see it: the form being designed, and what they tell it.
class TFormDesigner {
 public:
  virtual ~TFormDesigner() = default;
  // The form (or other root) that owns the designed components.
  virtual TComponent* Root() const = 0;
  // A value was changed through an editor: the form has unsaved edits now.
  virtual void Modified() {}
  // An editor asks to show the handler of an event (the default component editor's Edit).
  virtual void EditEvent(TComponent* Component, const std::string& EventName) { (void)Component, (void)EventName; }
  // Lets a person edit lines of text (a string list's ellipsis); False when cancelled.
  virtual bool EditLines(const std::string& Title, std::vector<std::string>& Lines) {
    (void)Title, (void)Lines;
    return false;
  }
};

// Edits one published property of the selected objects (components, or nested objects for
// sub-property rows). The base reads and writes the value as text through the reflection.
class TPropertyEditor {
 public:
  TPropertyEditor(TFormDesigner* Designer, std::vector<TPersistent*> Objects, const TPropInfo& Prop);
  virtual ~TPropertyEditor() = default;
  TPropertyEditor(const TPropertyEditor&) = delete;
  TPropertyEditor& operator=(const TPropertyEditor&) = delete;

  virtual TPropertyAttributes GetAttributes() const;
  // The text of the row: the value of the first object.
  virtual std::string GetValue() const;
  // Sets every selected object's property from the text of the row; EPropertyError or
  // EFormFileError on a value that does not fit (nothing is changed then).
  virtual void SetValue(const std::string& Value);
  // Calls Proc with each value of the drop-down (paValueList), in the editor's order.
  virtual void GetValues(const TGetStrProc& Proc) const;
  // The ellipsis button (paDialog).
  virtual void Edit();
  // The nested rows (paSubProperties).
  virtual std::vector<std::unique_ptr<TPropertyEditor>> GetProperties() const;

  std::string GetName() const { return FProp.Name; }
  int PropCount() const { return static_cast<int>(FObjects.size()); }
  TPersistent* GetComponent(int Index) const { return FObjects.at(static_cast<size_t>(Index)); }
  const TPropInfo& Prop() const { return FProp; }
  TFormDesigner* Designer() const { return FDesigner; }
  // Every value of the drop-down, sorted when the attributes ask for it.
  std::vector<std::string> ValueList() const;

 protected:
  std::string GetStrValue() const { return FProp.GetStr(*FObjects.front()); }
  void SetStrValue(const std::string& Value);
  void Modified() const;

 private:
  TFormDesigner* FDesigner;
  std::vector<TPersistent*> FObjects;
  const TPropInfo& FProp;
};

// A string property: typed as it is, the same for several components.
class TStringProperty : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  TPropertyAttributes GetAttributes() const override { return {paMultiSelect, paRevertable}; }
  std::string GetValue() const override { return GetStrValue(); }
  void SetValue(const std::string& Value) override { SetStrValue(Value); }
};

// How a registration names the editor it attaches: a class name, and how to make one.
template <class Editor, class... Args>
struct TEditorClass {
  std::string Name;
  std::function<std::unique_ptr<Editor>(Args...)> Create;
};
using TPropertyEditorClass = TEditorClass<TPropertyEditor, TFormDesigner*, std::vector<TPersistent*>, const TPropInfo&>;

template <class E>
TPropertyEditorClass PropertyEditorClass(const std::string& name) {
  return {name, [](TFormDesigner* d, std::vector<TPersistent*> objects, const TPropInfo& p) {
            return std::unique_ptr<TPropertyEditor>(new E(d, std::move(objects), p));
          }};
}

// Edits a whole component: its double-click (Edit) and the entries of its context menu (verbs).
class TComponentEditor {
 public:
  TComponentEditor(TComponent* AComponent, TFormDesigner* ADesigner) : FComponent(AComponent), FDesigner(ADesigner) {}
  virtual ~TComponentEditor() = default;
  TComponentEditor(const TComponentEditor&) = delete;
  TComponentEditor& operator=(const TComponentEditor&) = delete;

  virtual void Edit();
  virtual void ExecuteVerb(int Index) { (void)Index; }
  virtual std::string GetVerb(int Index) {
    (void)Index;
    return {};
  }
  virtual int GetVerbCount() { return 0; }
  // The component's form-file text, for the designer's clipboard.
  virtual std::string Copy();

  TComponent* Component() const { return FComponent; }
  TFormDesigner* Designer() const { return FDesigner; }

 private:
  TComponent* FComponent;
  TFormDesigner* FDesigner;
};

// The editor of a component nobody registered one for: a double-click goes to the handler of
// its main event (OnCreate, OnChange or OnClick, the first it has).
class TDefaultEditor : public TComponentEditor {
 public:
  using TComponentEditor::TComponentEditor;
  void Edit() override;
};

using TComponentEditorClass = TEditorClass<TComponentEditor, TComponent*, TFormDesigner*>;

template <class E>
TComponentEditorClass ComponentEditorClass(const std::string& name) {
  return {name, [](TComponent* c, TFormDesigner* d) { return std::unique_ptr<TComponentEditor>(new E(c, d)); }};
}

// --- Registration (called by a package's Register) ---

// Puts the classes on the named palette page (created when new) and makes them known by name.
void RegisterComponents(const std::string& Page, std::initializer_list<const TClassInfo*> Classes);
// Attaches an editor to the properties of type PropertyType (the reflection's type name, such as
// "string") on ComponentClass and its descendants (any class when null) named PropertyName
// (letter case ignored; any name when empty).
void RegisterPropertyEditor(const std::string& PropertyType, const TClassInfo* ComponentClass,
                            const std::string& PropertyName, TPropertyEditorClass EditorClass);
void RegisterComponentEditor(const TClassInfo* ComponentClass, TComponentEditorClass EditorClass);

// --- What the designer reads ---

struct TPalettePage {
  std::string Name;
  std::vector<const TClassInfo*> Classes;
};
const std::vector<TPalettePage>& PalettePages();

struct TPropertyEditorRegistration {
  std::string PropertyType;
  const TClassInfo* ComponentClass;
  std::string PropertyName;
  TPropertyEditorClass EditorClass;
};
const std::vector<TPropertyEditorRegistration>& PropertyEditorRegistrations();

struct TComponentEditorRegistration {
  const TClassInfo* ComponentClass;
  TComponentEditorClass EditorClass;
};
const std::vector<TComponentEditorRegistration>& ComponentEditorRegistrations();

// Forgets every registration (a designer that unloads its packages; tests).
void ClearDesignRegistrations();

// The editor for a property of the objects (EInvalidOperation when one of them does not have
// this property, declared in the same class): the registration that matches
// its type, the objects' class and its name, the most specific class first, then a named one
// over an unnamed one, then the latest; otherwise the built-in editor of its kind. Null for an
// event, which the designer does not edit.
std::unique_ptr<TPropertyEditor> GetPropertyEditor(TFormDesigner* Designer, std::vector<TPersistent*> Objects,
                                                   const TPropInfo& Prop);
// Editors for every published property of the objects, in declaration order (events left out;
// for several objects, only the properties they all have and rows marked paMultiSelect).
std::vector<std::unique_ptr<TPropertyEditor>> GetPropertyEditors(TFormDesigner* Designer,
                                                                 std::vector<TPersistent*> Objects);
// The name of the editor class GetPropertyEditor would choose.
std::string PropertyEditorName(const TPersistent& Object, const TPropInfo& Prop);
// The component editor registered for the component's class (most specific, then latest), or a
// TDefaultEditor.
std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* Component, TFormDesigner* Designer);
std::string ComponentEditorName(const TComponent& Component);

}  // namespace kel
