// The form designer's window on the Qt platform: the two palette pages, the form's components
// and the object inspector, all working through the registered editors. Free of Qt, so that
// the program, the tour and tests can drive it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/keldialogs/Tour.h"

namespace kel::app {

class TDesignSession;

class TDesignerWindow {
 public:
  // What to do with unsaved edits when the window closes.
  enum class TCloseAnswer { Save, Discard, Cancel };

  // Opens the form file (a new form when there is none); EFormFileError for a damaged file.
  // The Qt platform must be installed.
  static std::unique_ptr<TDesignerWindow> Open(const std::string& path);
  ~TDesignerWindow();

  TDesignSession& Session();
  // What a person does, through the window's own widgets.
  void ClickPalette(const std::string& className);
  void Select(const std::string& component);
  std::string Selected() const;
  // Types a value into an inspector row and presses Enter; errors are shown as a message.
  void SetRow(const std::string& path, const std::string& value);
  // Types a value into a row's text without pressing Enter.
  void TypeIntoRow(const std::string& path, const std::string& value);
  // The value a row shows, and the entries of its drop-down (opens it).
  std::string RowText(const std::string& path) const;
  std::vector<std::string> OpenDropDown(const std::string& path);
  // Chooses an entry of the open drop-down of a row (the keyboard's Down and Enter).
  void ChooseFromDropDown(const std::string& path, const std::string& entry);
  // The rows of the inspector, as paths, in the order shown.
  std::vector<std::string> InspectorRows() const;
  void ClickEllipsis(const std::string& path);
  void DoubleClick(const std::string& component);
  std::vector<std::string> ContextMenu(const std::string& component);
  void ChooseVerb(const std::string& component, int index);
  void Save();
  // Presses keys as a person does ("Ctrl+Z", "Ctrl+Shift+Z", "Del"): a shortcut of the window or
  // of the focused widget first, else the focused widget has them.
  void PressKeys(const std::string& keys);
  // Puts the keyboard focus on the form's components (where Del deletes one).
  void FocusComponents();
  // Chooses an entry of the menu bar ("Edit", "Undo"); EInvalidOperation when it is disabled.
  void ChooseMenu(const std::string& menu, const std::string& item);
  // The menu editor of a main menu of the form (what a double-click on the menu opens): its
  // items as shown, one per line, indented two blanks a level ("&File", "  &Open"); the item
  // selected; its buttons by name (AddItem, AddSubItem, DeleteItem, MoveUp, MoveDown, Nest,
  // Unnest); its fields (Caption, Name, GroupIndex, ShortCut: typed and Enter; Checked, Enabled,
  // Visible: True or False).
  void OpenMenuEditor(const std::string& menu);
  std::vector<std::string> MenuEditorItems() const;
  void SelectMenuItem(const std::string& name);
  std::string SelectedMenuItem() const;
  void ClickMenuEditor(const std::string& button);
  void SetMenuField(const std::string& field, const std::string& value);
  void SaveMenuEditorPicture(const std::string& path);
  // The components as the window lists them, and the window's title (a * for unsaved edits).
  std::vector<std::string> ComponentNames() const;
  std::string Title() const;
  // Closes the window; with unsaved edits it asks first. False when the close was cancelled.
  bool Close();
  bool IsOpen() const;
  // Who answers the question about unsaved edits (a message box by default).
  void SetCloseQuestion(std::function<TCloseAnswer()> ask);
  // Who answers a string list's line editor (a text box by default): changes the lines and
  // returns True for OK.
  void SetLinesAnswer(std::function<bool(std::vector<std::string>&)> answer);
  // The last error message the window showed (the value that did not fit, the dialog that failed).
  std::string LastError() const;
  // A PNG of the window as it is on screen.
  void SavePicture(const std::string& path);
  // Runs the window until a person closes it.
  void Run();

 private:
  TDesignerWindow();
  struct Impl;
  std::unique_ptr<Impl> F;
};

// The tour's designer stop: the window on the stop's form file, a component selected and a row's
// drop-down open, written as a picture.
void DesignerTourStop(const TDesignerStop& stop, const std::string& picture, std::ostream& out);

// keldialogs designer FORMFILE: exit status 0, or 2 for a damaged file (reported, left as it is).
int RunDesignerWindow(const std::string& path);

}  // namespace kel::app
