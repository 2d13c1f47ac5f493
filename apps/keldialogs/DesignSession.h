// One form file open in the form designer: its components, their inspector rows through the
// registered editors, the component editors' verbs, and saving without losing anything.
// Shared by the designer window and the designer's commands.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/controls/Menus.h"
#include "host/design/DesignTime.h"

namespace kel::app {

// Loads the library's design-time package (its Register and bitmaps) once.
void LoadDesignPackage();

// One row of the object inspector.
struct TInspectorRow {
  std::string Path;  // "Fonts.Size" for a nested row
  int Depth = 0;     // 0 for the component's own properties
  std::string Value;
  TPropertyAttributes Attributes;
  std::vector<std::string> Values;  // the drop-down, in the order shown
  std::string Editor;               // the editor class's name
  std::string Error;                // a value list that could not be made (the designer reports it)
};

class TDesignSession : public TFormDesigner {
 public:
  // A new, empty form (saved to `path` later).
  explicit TDesignSession(std::string path);
  // The form file at `path`; EFormFileError (line and column) when it does not read, with the
  // file left as it is.
  static std::unique_ptr<TDesignSession> Open(const std::string& path);
  ~TDesignSession() override;

  TComponent* Root() const override { return FRoot.get(); }
  bool EditLines(const std::string& Title, std::vector<std::string>& Lines) override {
    return FLineEditor && FLineEditor(Title, Lines);
  }
  // Who edits a string list's lines (the designer window); without one the ellipsis does nothing.
  void SetLineEditor(std::function<bool(const std::string&, std::vector<std::string>&)> editor) {
    FLineEditor = std::move(editor);
  }
  // Whether the form differs from the file as last opened or saved: only a real change counts,
  // and undoing back to the saved form clears it.
  bool IsModified() const { return Text() != FSavedText; }
  const std::string& Path() const { return FPath; }

  // The components a person works on: the root's own components, or the root itself when the
  // file holds a single dialog.
  std::vector<TComponent*> Components() const;
  // Any component of the form by name, menu items too; EInvalidOperation when there is none.
  TComponent* Find(const std::string& name) const;
  // Adds a component of a palette class with the next free name (PasswordDlg1, PasswordDlg2...).
  TComponent* Add(const std::string& className);
  // Deletes a component of the form; what referred to it lets go through the framework's free
  // notification (a login's DataSource becomes empty). The form itself cannot be deleted.
  // Returns the references that were cleared ("DBPasswordDlg1.DataSource").
  std::vector<std::string> Delete(TComponent* component);

  // The menu editor. Items of a main menu are the form's components like any other, but live
  // inside their menu (or inside another item), so they are reached by name, not listed among
  // Components. `parent` is a main menu or a menu item of the form; an index past the end
  // appends. Each is an edit that undo takes back; a deleted menu or item takes its items along.
  // Adds an item named after its caption (&File gives File1, a divider N1).
  TMenuItem* AddMenuItem(TComponent* parent, int index, const std::string& caption);
  // Moves an item to `index` within `parent`: another place among its siblings (reorder), or
  // into another item (nest) or out to the menu (EInvalidOperation for a move into itself).
  void MoveMenuItem(TMenuItem* item, TComponent* parent, int index);
  // A caption typed in the menu editor; an item still named after its old caption (File1 for
  // &File) takes a name after the new one, in the same edit.
  void SetMenuCaption(TMenuItem* item, const std::string& caption);
  // The items of `parent` as the menu shows them.
  static std::vector<TMenuItem*> MenuItems(const TComponent* parent);

  // Every edit (add, delete, set, rename, an ellipsis, a dialog run that changed its component)
  // can be undone and redone; undo gives back the form file exactly as it was. Components are
  // made afresh by undo and redo: look them up again by name.
  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  void Undo();
  void Redo();

  std::vector<TInspectorRow> Inspect(TComponent* component) const;
  // The editor of a row ("Fonts.Size"); EPropertyError when there is none.
  std::unique_ptr<TPropertyEditor> EditorAt(TComponent* component, const std::string& path);
  // Typing a value into a row (read-only rows refuse).
  void SetProperty(TComponent* component, const std::string& path, const std::string& value);
  // A --set of `designer set` and `designer add`: the value read exactly as `run --set` reads it
  // (UsageError against the value given when it does not parse).
  void SetSetting(TComponent* component, const std::string& path, const std::string& value);
  // The ellipsis button of a row.
  void EditProperty(TComponent* component, const std::string& path);

  std::vector<std::string> Verbs(TComponent* component);
  void ExecuteVerb(TComponent* component, int index);
  // A double-click on the component.
  void DoubleClick(TComponent* component);

  std::string Text() const;  // the form file as it would be saved
  // Writes the form file (a temporary file renamed over it, so a failed write loses nothing).
  void Save();
  void SaveAs(const std::string& path);

 private:
  TDesignSession(std::string path, std::unique_ptr<TComponent> root);
  // Runs what a person started (a dialog run from the designer may change its component, as the
  // tip dialog keeps its check box's state): a change that the form file would hold is an edit,
  // kept for undo.
  void Recorded(const std::function<void()>& action);
  // Puts the form back as `text` describes it.
  void Restore(const std::string& text);
  // A free name for a component of the form: base1, base2...
  std::string FreeName(const std::string& base) const;
  // Refuses names the saved file could not give back.
  void CheckName(TComponent* component, const std::string& path, const std::string& value) const;
  std::string FPath;
  std::unique_ptr<TComponent> FRoot;
  std::string FSavedText;
  std::vector<std::string> FUndo, FRedo;  // the form file before each edit, and after each undo
  std::function<bool(const std::string&, std::vector<std::string>&)> FLineEditor;
};

}  // namespace kel::app
