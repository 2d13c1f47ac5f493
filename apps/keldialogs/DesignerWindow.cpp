/*
 * Builds the form designer's Qt window over a TDesignSession: a palette of component classes, the
 * form's components as an icon list, an inspector tree of property rows, and a separate menu
 * editor for one main menu. Impl owns the session, the widgets and the per-row maps, and most
 * actions a person starts pass through Guarded, which shows what was raised and then rebuilds the
 * inspector and title from the session. The selection in the component list drives the inspector,
 * and undo, redo, delete and rename rebuild the list and find the selection again by component
 * name. The public TDesignerWindow methods replay a person's clicks, keys and choices on the same
 * widgets and process events after them, so a script sees what a person would. Run,
 * RunDesignerWindow and DesignerTourStop are the ways in from outside.
 */
#include "apps/keldialogs/DesignerWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "KELDialogs.h"
#include "apps/keldialogs/Console.h"
#include "apps/keldialogs/DesignSession.h"
#include "apps/keldialogs/DesignerCommands.h"
#include "apps/keldialogs/Runner.h"
#include "host/graphics/Graphics.h"
#include "platforms/Select.h"

// Exported by Qt Gui for its test library: offers a key to the shortcut map of the application.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace kel::app {

namespace {

// The model's strings are UTF-8 text.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// The inverse of Q: names read back from list items and tree rows pass through it before the
// session looks them up.
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// True on Qt's offscreen and minimal platforms, where no window is seen: errors then go to stderr
// instead of a message box, and the save question gets no dialog.
bool NoOneThere() {
  const QString name = QGuiApplication::platformName();
  return name == "offscreen" || name == "minimal";
}

// A palette bitmap as Qt draws it; an empty icon when the class has none (or a damaged one).
QIcon PaletteIcon(const std::string& className) {
  // The resource name is the class name with its ASCII lower-case letters raised by 32 to upper
  // case, e.g. "TButton" looks up "TBUTTON".
  std::string name = className;
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  TBitmap bm;
  try {
    bm.LoadFromResourceName(name);
  } catch (const EInvalidOperation&) {
    return {};
  }
  QImage img(bm.Width(), bm.Height(), QImage::Format_RGB32);
  for (int y = 0; y < bm.Height(); ++y)
    for (int x = 0; x < bm.Width(); ++x) img.setPixel(x, y, 0xFF000000u | bm.Pixel(x, y));
  return QIcon(QPixmap::fromImage(img));
}

// A menu entry as a person reads it: without its accelerator mark and shortcut text.
std::string StripMark(std::string text) {
  // "&Save\tCtrl+S" loses everything from the tab to give "&Save", then every '&' to give "Save";
  // ChooseMenu compares menu entries in this form.
  if (const size_t tab = text.find('\t'); tab != std::string::npos) text.erase(tab);
  std::erase(text, '&');
  return text;
}

// Lets Impl veto a close through CanClose and hear of an accepted one through Closed; with
// CanClose unset every close is accepted.
class MainWindow : public QMainWindow {
 public:
  std::function<bool()> CanClose;
  std::function<void()> Closed;

 protected:
  void closeEvent(QCloseEvent* e) override {
    // An ignored close keeps the window up and skips Closed, so Open stays true.
    if (CanClose && !CanClose()) return e->ignore();
    e->accept();
    if (Closed) Closed();
  }
};

}  // namespace

// All of the designer's state behind TDesignerWindow: the session it edits, the widgets it reads
// and writes, and the maps tying inspector rows to property paths.
struct TDesignerWindow::Impl {
  std::unique_ptr<TDesignSession> Session;
  QPointer<MainWindow> Window;
  QTabWidget* Palette = nullptr;
  QListWidget* Components = nullptr;
  QTreeWidget* Inspector = nullptr;
  QAction* UndoAction = nullptr;
  QAction* RedoAction = nullptr;
  QAction* DeleteAction = nullptr;
  // Rows and Editors are cleared and refilled on each RefreshInspector, so a pointer taken from
  // them lasts only until the next edit.
  std::map<std::string, QTreeWidgetItem*> Rows;  // by path
  std::map<std::string, QWidget*> Editors;       // the value widget of each row
  std::string Inspected;                         // the component those rows belong to
  // Paths of expanded rows; kept across refreshes, and not per component, so a row opened stays
  // open after the rows are rebuilt.
  std::set<std::string> Expanded;
  // When set, answers the save question on close in place of a message box.
  std::function<TCloseAnswer()> Ask;
  std::function<bool(std::vector<std::string>&)> LineAnswer;
  // The last message ShowError had, for scripts to read through LastError.
  std::string LastError;
  // Turns false once a close has been accepted; Run and Close read it.
  bool Open = true;
  // The menu editor: a window of its own on one main menu of the form.
  QPointer<QDialog> MenuEditor;
  QTreeWidget* MenuTree = nullptr;
  std::string MenuName;
  std::map<std::string, QWidget*> MenuFields;
  // Set while FillMenuFields writes the check boxes, so their toggled signals are not taken as
  // edits of the item.
  bool FillingMenuFields = false;
  QAction* MenuEditorAction = nullptr;

  // Maps the list's current text back to a component; a name the session no longer finds gives
  // null, which every caller treats as nothing selected.
  TComponent* Current() const {
    auto* item = Components->currentItem();
    if (!item) return nullptr;
    try {
      return Session->Find(S(item->text()));
    } catch (const std::exception&) {
      return nullptr;
    }
  }

  void ShowError(const std::string& message) {
    // Stored before it is shown, so LastError holds it on the offscreen platform as well.
    LastError = message;
    if (NoOneThere())
      StdErr() << "keldialogs designer: " << message << "\n";
    else
      QMessageBox::warning(Window, "KEL Dialogs designer", Q(message));
  }

  // Runs something a person asked for; what it raises is shown, never lost.
  template <class F>
  void Guarded(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      ShowError(e.what());
    }
    // Runs whether or not f raised, so the rows and title show the session as it is after a
    // half-done edit.
    RefreshInspector();
    UpdateTitle();
  }

  void UpdateTitle() {
    if (!Window) return;
    // A modified session at dir/Main.form gives the title "*Main.form - KEL Dialogs designer"; the
    // star goes once the session reports no changes.
    Window->setWindowTitle(Q((Session->IsModified() ? "*" : "") +
                             std::filesystem::path(Session->Path()).filename().string() + " - KEL Dialogs designer"));
  }

  // The ellipsis of a string list: the lines in a text box, OK or Cancel.
  bool EditLines(const std::string& title, std::vector<std::string>& lines) {
    if (LineAnswer) return LineAnswer(lines);  // tests answer instead of a person
    QDialog dialog(Window);
    dialog.setWindowTitle(Q(title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit;
    QStringList shown;
    for (const auto& line : lines) shown << Q(line);
    text->setPlainText(shown.join('\n'));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(text);
    layout->addWidget(buttons);
    dialog.resize(420, 300);
    // On Cancel the lines are left exactly as passed in.
    if (dialog.exec() != QDialog::Accepted) return false;
    lines.clear();
    for (const QString& line : text->toPlainText().split('\n')) lines.push_back(S(line));
    // A text ending in a newline splits into a final empty string: "a\nb\n" gives "a", "b", "" and
    // then "a", "b"; an empty text gives one empty string and so an empty list.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return true;
  }

  // Needs Session set first; the line editor is installed before anything else, so an ellipsis on
  // a string list opens EditLines or asks LineAnswer.
  void BuildWindow() {
    Session->SetLineEditor(
        [this](const std::string& title, std::vector<std::string>& lines) { return EditLines(title, lines); });
    Window = new MainWindow;
    // Closing only hides the window: the QPointer stays valid, and the destructor deletes it.
    Window->setAttribute(Qt::WA_DeleteOnClose, false);
    Window->resize(900, 560);
    // Every close, from the menu, the title bar or Close, goes through ConfirmClose.
    Window->CanClose = [this] { return ConfirmClose(); };
    Window->Closed = [this] { Open = false; };

    QMenu* file = Window->menuBar()->addMenu("&File");
    // Through SaveTyped, so text typed into a row but not entered is set before the file is
    // written.
    file->addAction("&Save", QKeySequence::Save, [this] { SaveTyped(); });
    file->addAction("Save &As...", [this] {
      // A typed value that does not fit stops Save As before the file dialog appears.
      if (!CommitTyped()) return;
      const QString path = QFileDialog::getSaveFileName(Window, "Save form file", Q(Session->Path()));
      if (!path.isEmpty()) Guarded([&] { Session->SaveAs(S(path)); });
    });
    file->addSeparator();
    file->addAction("&Close", QKeySequence::Close, [this] { Window->close(); });
    QMenu* edit = Window->menuBar()->addMenu("&Edit");
    UndoAction = edit->addAction("&Undo", QKeySequence::Undo, [this] { UndoRedo(true); });
    // Redo is bound to Ctrl+Shift+Z explicitly rather than to a standard key.
    RedoAction = edit->addAction("&Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { UndoRedo(false); });
    edit->addSeparator();
    // Del deletes a component only where the components are: in a row it edits the text.
    DeleteAction = edit->addAction("&Delete\tDel", [this] { DeleteSelected(); });
    MenuEditorAction = edit->addAction("&Menu editor...", [this] {
      if (TComponent* c = Current()) Guarded([&] { OpenMenuEditor(c->Name()); });
    });
    // Enabled states are only worked out as the Edit menu is about to show, which is why
    // ChooseMenu emits aboutToShow before reading them.
    QObject::connect(edit, &QMenu::aboutToShow, [this] { UpdateActions(); });
    QMenu* help = Window->menuBar()->addMenu("&Help");
    help->addAction("About the &suite...", [this] { Guarded([] { ShowDialogsAbout(); }); });

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    Palette = new QTabWidget;
    Palette->setObjectName("Palette");
    for (const auto& page : PalettePages()) {
      auto* tab = new QWidget;
      auto* row = new QHBoxLayout(tab);
      row->setContentsMargins(4, 4, 4, 4);
      for (const TClassInfo* c : page.Classes) {
        auto* button = new QToolButton;
        // Each palette button carries its class name as object name, which ClickPalette looks up.
        button->setObjectName(Q(c->Name()));
        button->setIcon(PaletteIcon(c->Name()));
        button->setIconSize(QSize(24, 24));
        button->setToolTip(Q(c->Name()));
        button->setAutoRaise(true);
        const std::string name = c->Name();
        // The class name is captured by value; a click adds one component of that class.
        QObject::connect(button, &QToolButton::clicked, [this, name] { AddComponent(name); });
        row->addWidget(button);
      }
      row->addStretch();
      Palette->addTab(tab, Q(page.Name));
    }
    // Caps the palette at its natural height so the splitter below takes the rest of the window.
    Palette->setMaximumHeight(Palette->sizeHint().height());
    layout->addWidget(Palette);

    auto* split = new QSplitter;
    Components = new QListWidget;
    Components->setObjectName("Components");
    Components->setViewMode(QListView::IconMode);
    Components->setIconSize(QSize(24, 24));
    Components->setGridSize(QSize(110, 56));
    Components->setMovement(QListView::Static);
    Components->setContextMenuPolicy(Qt::CustomContextMenu);
    // LeaveInspected must run before RefreshInspector: the rebuild clears Editors, and with it the
    // typed text of the component being left.
    QObject::connect(Components, &QListWidget::currentItemChanged, [this] {
      LeaveInspected();
      RefreshInspector();
    });
    QObject::connect(Components, &QListWidget::itemDoubleClicked,
                     [this](QListWidgetItem* item) { DoubleClick(S(item->text())); });
    QObject::connect(Components, &QListWidget::customContextMenuRequested, [this](const QPoint& at) {
      QListWidgetItem* item = Components->itemAt(at);
      if (!item) return;
      // The clicked item becomes current first, so its verbs and Delete act on it and not on the
      // one selected before.
      Components->setCurrentItem(item);
      const std::string name = S(item->text());
      QMenu menu;
      // Guard gives an empty list when the session raises, so the menu still opens with Delete.
      const auto verbs = Guard([&] { return Session->Verbs(Session->Find(name)); });
      for (size_t i = 0; i < verbs.size(); ++i)
        menu.addAction(Q(verbs[i]), [this, name, i] { ChooseVerb(name, static_cast<int>(i)); });
      if (IsMenu(name)) menu.addAction("&Menu editor...", [this, name] { Guarded([&] { OpenMenuEditor(name); }); });
      menu.addSeparator();
      menu.addAction("&Delete", [this] { DeleteSelected(); });
      menu.exec(Components->viewport()->mapToGlobal(at));
    });
    auto* deleteKey = new QAction(Components);
    deleteKey->setShortcut(QKeySequence::Delete);
    // A widget shortcut fires only while the list has focus, so Delete in a row's text box edits
    // the text.
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(deleteKey, &QAction::triggered, [this] { DeleteSelected(); });
    Components->addAction(deleteKey);
    split->addWidget(Components);

    Inspector = new QTreeWidget;
    Inspector->setObjectName("Inspector");
    Inspector->setColumnCount(2);
    Inspector->setHeaderLabels({"Property", "Value"});
    Inspector->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    Inspector->setColumnWidth(0, 170);
    Inspector->setMinimumWidth(380);
    QObject::connect(Inspector, &QTreeWidget::itemExpanded,
                     [this](QTreeWidgetItem* i) { Expanded.insert(S(i->data(0, Qt::UserRole).toString())); });
    QObject::connect(Inspector, &QTreeWidget::itemCollapsed,
                     [this](QTreeWidgetItem* i) { Expanded.erase(S(i->data(0, Qt::UserRole).toString())); });
    split->addWidget(Inspector);
    split->setStretchFactor(0, 1);
    layout->addWidget(split);
    Window->setCentralWidget(central);
    Window->statusBar()->showMessage("Double-click a component to run its dialog; right-click for its verbs.");
    // Builds the list and, through it, the first inspector rows and selection.
    RefreshComponents();
    UpdateTitle();
  }

  template <class F>
  auto Guard(F&& f) -> decltype(f()) {
    try {
      return f();
    } catch (const std::exception& e) {
      ShowError(e.what());
      return {};
    }
  }

  void RefreshComponents(const std::string& select = {}) {
    const std::string keep =
        select.empty() && Components->currentItem() ? S(Components->currentItem()->text()) : select;
    Components->clear();
    for (TComponent* c : Session->Components()) {
      QIcon icon = PaletteIcon(c->ClassName());
      // Components from other packages (tables, data sources) have no palette bitmap here.
      if (icon.isNull()) icon = Components->style()->standardIcon(QStyle::SP_FileIcon);
      auto* item = new QListWidgetItem(icon, Q(c->Name()));
      item->setToolTip(Q(c->ClassName()));
      Components->addItem(item);
      if (SameText(c->Name(), keep)) Components->setCurrentItem(item);
    }
    // When the kept name is gone, the first component becomes current.
    if (!Components->currentItem() && Components->count()) Components->setCurrentRow(0);
    RefreshInspector();
  }

  void UpdateActions() {
    UndoAction->setEnabled(Session->CanUndo());
    RedoAction->setEnabled(Session->CanRedo());
    // The root component cannot be deleted; the menu editor is offered only for a main menu.
    DeleteAction->setEnabled(Current() && Current() != Session->Root());
    MenuEditorAction->setEnabled(dynamic_cast<TMainMenu*>(Current()) != nullptr);
  }

  void DeleteSelected() {
    TComponent* c = Current();
    if (!c) return;
    // Remembered before the delete so the selection moves to the component now in that place, or
    // to the last: deleting index 2 of three rows leaves two and selects index 1.
    const int row = Components->currentRow();
    bool done = false;
    Guarded([&] {
      Session->Delete(c);
      done = true;
    });
    if (!done) return;
    // The deleted component's name is dropped, so the refresh neither looks for it nor sends typed
    // text to it.
    Inspected.clear();
    RefreshComponents();
    if (Components->count()) Components->setCurrentRow(std::min(row, Components->count() - 1));
    // A deleted menu takes its editor along.
    if (MenuEditor && MenuEditor->isVisible()) RefreshMenuEditor(SelectedItemName());
  }

  // Undo and redo make the components afresh: the list and the rows follow by name.
  void UndoRedo(bool undo) {
    // Nothing to undo or redo returns without touching the list or the rows.
    if (undo ? !Session->CanUndo() : !Session->CanRedo()) return;
    // Kept by name before the step, since the step replaces the component objects.
    const std::string keep = Selected();
    Inspected.clear();
    Guarded([&] { undo ? Session->Undo() : Session->Redo(); });
    RefreshComponents(keep);
    if (MenuEditor && MenuEditor->isVisible()) RefreshMenuEditor(SelectedItemName());
  }

  std::string Selected() const { return Components->currentItem() ? S(Components->currentItem()->text()) : ""; }

  void AddComponent(const std::string& className) {
    std::string added;
    Guarded([&] { added = Session->Add(className)->Name(); });
    // An empty name means Add raised; the message has been shown and the list stays as it was.
    if (!added.empty()) RefreshComponents(added);
  }

  void RefreshInspector() {
    // Returns early while the tree does not exist yet.
    if (!Inspector) return;
    Inspector->clear();
    Rows.clear();
    Editors.clear();
    TComponent* c = Current();
    Inspected = c ? c->Name() : std::string();
    if (!c) return;
    std::vector<QTreeWidgetItem*> parents;
    for (const TInspectorRow& row : Session->Inspect(c)) {
      // Rows arrive depth-first with a depth each: "Font" at 0 with sub-properties pushes itself,
      // "Font.Color" at 1 keeps one parent and hangs under Font, and "Left" at 0 cuts the stack
      // back to the top level.
      parents.resize(static_cast<size_t>(row.Depth));
      // The last segment of the path is the shown name: "Font.Color" shows "Color", and "Name"
      // shows itself.
      const std::string name = row.Path.substr(row.Path.rfind('.') == std::string::npos ? 0 : row.Path.rfind('.') + 1);
      auto* item = parents.empty() ? new QTreeWidgetItem(Inspector) : new QTreeWidgetItem(parents.back());
      item->setText(0, Q(name));
      item->setData(0, Qt::UserRole, Q(row.Path));
      Rows[row.Path] = item;
      QWidget* editor = MakeEditor(row);
      Editors[row.Path] = editor;
      Inspector->setItemWidget(item, 1, editor);
      // Only rows with sub-properties become parents, opened again when their path is in Expanded.
      if (row.Attributes.Contains(paSubProperties)) {
        parents.push_back(item);
        item->setExpanded(Expanded.count(row.Path) > 0);
      }
    }
  }

  // Picks the row's widget by attributes: a value list gets a combo box, a dialog a text box with
  // an ellipsis, a read-only row a greyed label, and any other row a text box that sets on Enter.
  QWidget* MakeEditor(const TInspectorRow& row) {
    const std::string path = row.Path;
    const bool readOnly = row.Attributes.Contains(paReadOnly);
    if (row.Attributes.Contains(paValueList)) {
      auto* combo = new QComboBox;
      combo->setObjectName(Q(path));
      // Editable unless read-only, and for TEnumProperty only when an error is shown; e.g. a
      // writable enum row without an error can only be picked from the list.
      combo->setEditable(!readOnly && !row.Error.empty() ? true : !readOnly && row.Editor != "TEnumProperty");
      combo->setInsertPolicy(QComboBox::NoInsert);  // a value typed is set, not added to the list
      for (const auto& v : row.Values) combo->addItem(Q(v));
      if (!row.Error.empty()) {
        // Why the list is empty, where the person looks for the entries; it cannot be chosen.
        combo->addItem(Q("(" + row.Error + ")"));
        // The error entry is disabled through the standard model so it cannot be chosen.
        if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
          model->item(combo->count() - 1)->setEnabled(false);
      }
      combo->setCurrentText(Q(row.Value));
      // A pick-only combo whose value is not among its entries shows nothing selected rather than
      // a wrong entry.
      if (combo->findText(Q(row.Value)) < 0 && !combo->isEditable()) combo->setCurrentIndex(-1);
      if (!row.Error.empty()) combo->setToolTip(Q(row.Error));
      // The list is still closing when it reports the choice, and the rows are built afresh after
      // an edit: the choice is taken once the list has gone.
      QObject::connect(combo, &QComboBox::activated, [this, path, combo](int) {
        // The component is captured by name, because the rows may belong to another one by the
        // time the deferred call runs.
        const std::string value = S(combo->currentText()), component = Inspected;
        QTimer::singleShot(0, Window, [this, path, value, component] {
          // For the component whose row it was, unless it has gone meanwhile; Enter in the text
          // of the row reports the value it has just set again: nothing to do then.
          if (Inspected != component || !Current()) return;
          const std::string shown = Guard([&] { return Session->EditorAt(Current(), path)->GetValue(); });
          if (shown != value) Commit(path, value);
        });
      });
      // Only editable combos have a line edit; Enter there sets whatever text is in it.
      if (combo->lineEdit())
        QObject::connect(combo->lineEdit(), &QLineEdit::returnPressed,
                         [this, path, combo] { Commit(path, S(combo->currentText())); });
      return combo;
    }
    if (row.Attributes.Contains(paDialog)) {
      // The box, not its text box, is what Editors holds, so RowText reaches the text through its
      // child; the value changes through the ellipsis.
      auto* box = new QWidget;
      auto* layout = new QHBoxLayout(box);
      layout->setContentsMargins(0, 0, 0, 0);
      auto* text = new QLineEdit(Q(row.Value));
      text->setReadOnly(readOnly);
      text->setFrame(false);
      auto* ellipsis = new QToolButton;
      ellipsis->setObjectName(Q(path + "..."));
      ellipsis->setText("...");
      QObject::connect(ellipsis, &QToolButton::clicked, [this, path] { ClickEllipsis(path); });
      layout->addWidget(text);
      layout->addWidget(ellipsis);
      return box;
    }
    if (readOnly) {
      auto* label = new QLabel(Q(row.Value));
      label->setEnabled(false);
      return label;
    }
    auto* edit = new QLineEdit(Q(row.Value));
    edit->setObjectName(Q(path));
    edit->setFrame(false);
    // The path and the edit are captured; the edit lives until the next rebuild, which also
    // disconnects this.
    QObject::connect(edit, &QLineEdit::returnPressed, [this, path, edit] { Commit(path, S(edit->text())); });
    return edit;
  }

  // False when the value does not fit (the message is shown).
  bool Commit(const std::string& path, const std::string& value) {
    TComponent* c = Current();
    // No component selected counts as done, so it never blocks a save or a close.
    if (!c) return true;
    const bool renaming = SameText(path, "Name");
    // Both checks come before the edit: after a rename the component has its new name, while
    // EditedMenu still looks up the old MenuName.
    const bool editedMenu = renaming && c == EditedMenu();
    bool done = false;
    Guarded([&] {
      Session->SetProperty(c, path, value);
      done = true;
    });
    // Refreshes by the component's name as it now is, new if the rename took and old if it was
    // refused, so the selection stays on it either way.
    if (renaming) RefreshComponents(c->Name());
    if (editedMenu) {
      MenuName = c->Name();  // the editor stays on its menu by the new name
      RefreshMenuEditor(SelectedItemName());
    }
    return done;
  }

  // Text typed into a row but not entered yet: a save or a close takes it first, as the person
  // sees it there. False when a value does not fit; nothing is saved or closed then.
  bool CommitTyped() {
    bool done = true;
    // Commit comes before && so every typed row is tried even after one fails; done ends false if
    // any failed.
    for (const auto& [path, value] : TypedRows()) done = Commit(path, value) && done;
    return done;
  }

  // The rows typed into but not entered, with their texts.
  std::vector<std::pair<std::string, std::string>> TypedRows() const {
    std::vector<std::pair<std::string, std::string>> typed;
    for (const auto& [path, widget] : Editors) {
      QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
      // For an editable combo its line edit is what was typed into.
      if (auto* combo = qobject_cast<QComboBox*>(widget)) edit = combo->lineEdit();
      // setText clears a line edit's modified flag, so only text a person typed, not text the rows
      // were built with, counts here.
      if (edit && !edit->isReadOnly() && edit->isModified()) typed.emplace_back(path, S(edit->text()));
    }
    return typed;
  }

  // Another component is being selected: what was typed into the rows of the one left goes to
  // it, as Enter would have sent it (a value that does not fit is shown). Called while the list
  // changes its current item, so a rename refreshes the list only once that is over.
  void LeaveInspected() {
    const auto typed = TypedRows();
    // Inspected still names the component being left, since RefreshInspector has not run yet for
    // the new selection.
    if (typed.empty() || Inspected.empty()) return;
    TComponent* left = nullptr;
    try {
      left = Session->Find(Inspected);
    } catch (const std::exception&) {
      return;  // gone or renamed already: its rows are stale
    }
    bool renamed = false;
    // typed is a copy: each Guarded rebuilds the rows and Editors, but every typed row still gets
    // its own try, and one that fails does not stop the others.
    for (const auto& [path, value] : typed) {
      Guarded([&] { Session->SetProperty(left, path, value); });
      renamed = renamed || SameText(path, "Name");
    }
    // The refresh waits for the event loop, once the list has finished changing its current item.
    if (renamed) QTimer::singleShot(0, Window, [this] { RefreshComponents(); });
  }

  void SaveTyped() {
    // The file is written only when every typed row was set.
    if (CommitTyped()) Guarded([this] { Session->Save(); });
  }

  void ClickEllipsis(const std::string& path) {
    // The session opens the row's property dialog; a string list's dialog comes back through
    // EditLines.
    if (TComponent* c = Current()) Guarded([&] { Session->EditProperty(c, path); });
  }

  // A main menu opens its menu editor; a dialog runs.
  void DoubleClick(const std::string& name) {
    // A main menu never runs a double-click in the session; it opens the menu editor instead.
    if (IsMenu(name)) return Guarded([&] { OpenMenuEditor(name); });
    Guarded([&] { Session->DoubleClick(Session->Find(name)); });
  }

  // Any name the session does not find counts as not a menu.
  bool IsMenu(const std::string& name) const {
    try {
      return dynamic_cast<TMainMenu*>(Session->Find(name)) != nullptr;
    } catch (const std::exception&) {
      return false;
    }
  }

  // Looked up by name each time rather than held as a pointer, so after undo the rebuilt menu is
  // found, and a menu that is gone gives null.
  TComponent* EditedMenu() const {
    try {
      return dynamic_cast<TMainMenu*>(Session->Find(MenuName));
    } catch (const std::exception&) {
      return nullptr;  // undone or deleted meanwhile
    }
  }

  // Menu rows keep the item's name in user data; column 0 shows the caption.
  std::string SelectedItemName() const {
    QTreeWidgetItem* item = MenuTree ? MenuTree->currentItem() : nullptr;
    return item ? S(item->data(0, Qt::UserRole).toString()) : std::string();
  }

  TMenuItem* SelectedItem() const {
    try {
      const std::string name = SelectedItemName();
      return name.empty() ? nullptr : dynamic_cast<TMenuItem*>(Session->Find(name));
    } catch (const std::exception&) {
      return nullptr;
    }
  }

  void OpenMenuEditor(const std::string& menu) {
    // Anything but a main menu raises, which the Guarded callers show.
    if (!dynamic_cast<TMainMenu*>(Session->Find(menu))) throw EInvalidOperation(menu + " is not a main menu");
    if (!MenuEditor) BuildMenuEditor();
    // MenuName takes the name as the component has it rather than as given.
    MenuName = Session->Find(menu)->Name();
    // An empty name leaves no item selected and the fields disabled.
    RefreshMenuEditor({});
    MenuEditor->show();
    MenuEditor->raise();
    MenuEditor->activateWindow();
  }

  void BuildMenuEditor() {
    // A child of the main window, so it is deleted with it and the QPointer then reads null.
    MenuEditor = new QDialog(Window);
    MenuEditor->setObjectName("MenuEditor");
    MenuEditor->resize(620, 340);
    // Undo and redo reach the menu's edits from here as from the designer's window.
    MenuEditor->addAction(UndoAction);
    MenuEditor->addAction(RedoAction);
    auto* layout = new QHBoxLayout(MenuEditor);
    auto* left = new QVBoxLayout;
    MenuTree = new QTreeWidget;
    MenuTree->setObjectName("MenuTree");
    MenuTree->setColumnCount(3);
    MenuTree->setHeaderLabels({"Item", "Group", "Shortcut"});
    MenuTree->setColumnWidth(0, 190);
    MenuTree->setColumnWidth(1, 50);
    MenuTree->setAccessibleName("Menu items");
    QObject::connect(MenuTree, &QTreeWidget::currentItemChanged, [this] { FillMenuFields(); });
    left->addWidget(MenuTree);
    auto* buttons = new QHBoxLayout;
    // kinds and tips are parallel arrays: an added button needs an entry at the same place in
    // both, and its object name is what MenuButton switches on and ClickMenuEditor looks up.
    const std::pair<const char*, const char*> kinds[] = {{"AddItem", "&Add"},       {"AddSubItem", "Add &sub-item"},
                                                         {"DeleteItem", "&Delete"}, {"MoveUp", "&Up"},
                                                         {"MoveDown", "Do&wn"},     {"Nest", "&Nest"},
                                                         {"Unnest", "Un&nest"}};
    const char* tips[] = {"A new item after the one selected",
                          "A new item inside the one selected",
                          "Deletes the item selected with its sub-items",
                          "Moves the item selected before the one above it",
                          "Moves the item selected after the one below it",
                          "Puts the item selected inside the one above it",
                          "Takes the item selected out of its parent item"};
    for (size_t i = 0; i < std::size(kinds); ++i) {
      auto* button = new QPushButton(kinds[i].second);
      button->setObjectName(kinds[i].first);
      button->setToolTip(tips[i]);
      // Without auto-default, Enter in a field sets that field rather than clicking a button.
      button->setAutoDefault(false);
      const std::string kind = kinds[i].first;
      QObject::connect(button, &QPushButton::clicked, [this, kind] { MenuButton(kind); });
      buttons->addWidget(button);
    }
    left->addLayout(buttons);
    layout->addLayout(left, 1);

    auto* fields = new QFormLayout;
    // Each object name is the property that SetItemField sets; Enter in the box sets it.
    for (const char* name : {"Caption", "Name", "ShortCut"}) {
      auto* edit = new QLineEdit;
      edit->setObjectName(name);
      const std::string field = name;
      QObject::connect(edit, &QLineEdit::returnPressed, [this, field, edit] { SetItemField(field, S(edit->text())); });
      fields->addRow(std::string(name) == "ShortCut" ? "&Shortcut:"
                     : std::string(name) == "Name"   ? "Na&me:"
                                                     : "&Caption:",
                     edit);
      MenuFields[name] = edit;
    }
    auto* group = new QSpinBox;
    group->setObjectName("GroupIndex");
    group->setRange(0, 255);
    group->setToolTip("0 goes before the viewer's File menu, 1 takes its place, 2 the Edit menu's, more after Edit");
    // editingFinished also comes on losing focus; the edit happens only when the value differs
    // from the item's, so leaving the box unchanged records nothing.
    QObject::connect(group, &QSpinBox::editingFinished, [this, group] {
      if (TMenuItem* item = SelectedItem(); item && item->GroupIndex() != group->value())
        SetItemField("GroupIndex", std::to_string(group->value()));
    });
    fields->addRow("&Group index:", group);
    MenuFields["GroupIndex"] = group;
    for (const char* name : {"Checked", "Enabled", "Visible"}) {
      auto* box = new QCheckBox(name);
      box->setObjectName(name);
      const std::string field = name;
      // toggled also fires when FillMenuFields ticks a box, hence the flag.
      QObject::connect(box, &QCheckBox::toggled, [this, field](bool on) {
        if (!FillingMenuFields) SetItemField(field, on ? "True" : "False");
      });
      fields->addRow("", box);
      MenuFields[name] = box;
    }
    layout->addLayout(fields);
  }

  // The tree as the menu is now, with `select` (an item's name) selected.
  void RefreshMenuEditor(const std::string& select) {
    // Nothing to do before the editor has been built.
    if (!MenuEditor) return;
    TComponent* menu = EditedMenu();
    if (!menu) {
      // The editor hides and stays built; OpenMenuEditor shows it again on a menu.
      MenuEditor->hide();  // the menu is gone (deleted, or its adding undone)
      return;
    }
    MenuEditor->setWindowTitle(Q("Menu editor - " + menu->Name()));
    // Blocks the tree's signals while it is cleared and rebuilt, so FillMenuFields runs once at
    // the end and not on half-built rows.
    const QSignalBlocker quiet(MenuTree);
    MenuTree->clear();
    QTreeWidgetItem* chosen = nullptr;
    // A std::function, so the lambda can call itself for each item's sub-items; the rows come out
    // depth-first in menu order.
    std::function<void(const TComponent*, QTreeWidgetItem*)> add = [&](const TComponent* parent,
                                                                       QTreeWidgetItem* into) {
      for (TMenuItem* m : TDesignSession::MenuItems(parent)) {
        auto* row = into ? new QTreeWidgetItem(into) : new QTreeWidgetItem(MenuTree);
        // A caption of "-" shows a line of dashes; an empty caption shows the name in brackets,
        // e.g. "(N1)" for an item N1 without one.
        row->setText(0, Q(m->Caption() == "-"    ? "----------"
                          : m->Caption().empty() ? "(" + m->Name() + ")"
                                                 : m->Caption()));
        row->setText(1, QString::number(m->GroupIndex()));
        row->setText(2, Q(m->ShortCut()));
        row->setData(0, Qt::UserRole, Q(m->Name()));
        row->setToolTip(0, Q(m->Name()));
        if (!m->Visible() || !m->Enabled())
          row->setForeground(0, MenuTree->palette().brush(QPalette::Disabled, QPalette::Text));
        if (SameText(m->Name(), select)) chosen = row;
        add(m, row);
      }
    };
    add(menu, nullptr);
    MenuTree->expandAll();
    // No match leaves no current item, and FillMenuFields then disables the fields.
    if (chosen) MenuTree->setCurrentItem(chosen);
    FillMenuFields();
  }

  // With no item selected every field is cleared and disabled; line edits other than Caption and
  // Name show the shortcut.
  void FillMenuFields() {
    FillingMenuFields = true;
    TMenuItem* item = SelectedItem();
    for (auto& [name, widget] : MenuFields) {
      widget->setEnabled(item != nullptr);
      if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(item ? Q(name == "Caption" ? item->Caption()
                               : name == "Name"  ? item->Name()
                                                 : item->ShortCut())
                           : QString());
      else if (auto* spin = qobject_cast<QSpinBox*>(widget))
        spin->setValue(item ? item->GroupIndex() : 0);
      else if (auto* box = qobject_cast<QCheckBox*>(widget))
        box->setChecked(item && (name == "Checked"   ? item->Checked()
                                 : name == "Enabled" ? item->Enabled()
                                                     : item->Visible()));
    }
    // Add and Add sub-item stay enabled without a selection; the rest need an item.
    for (const char* kind : {"DeleteItem", "MoveUp", "MoveDown", "Nest", "Unnest"})
      if (auto* b = MenuEditor->findChild<QPushButton*>(kind)) b->setEnabled(item != nullptr);
    FillingMenuFields = false;
  }

  // A field of the selected item typed and entered (or ticked): an edit of the form.
  void SetItemField(const std::string& field, const std::string& value) {
    TMenuItem* item = SelectedItem();
    if (!item) return;
    std::string name = item->Name();
    Guarded([&] {
      if (field == "Caption")
        Session->SetMenuCaption(item, value);
      else
        Session->SetProperty(item, field, value);
      // Read again after the edit, so a rename through the Name field keeps the tree on the
      // renamed item; if the edit raised, the old name is kept.
      name = item->Name();
    });
    RefreshMenuEditor(name);
  }

  void MenuButton(const std::string& kind) {
    TComponent* menu = EditedMenu();
    if (!menu) return;
    TMenuItem* item = SelectedItem();
    std::string select = item ? item->Name() : std::string();
    Guarded([&] {
      // Where the selected item is: its parent (the menu or an item) and its place there.
      TComponent* parent = item ? item->GetParentComponent() : menu;
      const auto siblings = TDesignSession::MenuItems(parent);
      // With nothing selected, at is the last place of the menu's top level: with three top items
      // it is 2, so Add inserts at 3, after them all; with the second item selected it is 1, and
      // Add inserts at 2, right after it.
      const int at = item ? static_cast<int>(std::find(siblings.begin(), siblings.end(), item) - siblings.begin())
                          : static_cast<int>(siblings.size()) - 1;
      if (kind == "AddItem") {
        select = Session->AddMenuItem(parent, at + 1, "New item")->Name();
      } else if (kind == "AddSubItem") {
        // INT_MAX is passed as the place, beyond any count of sub-items.
        select = Session->AddMenuItem(item ? item : menu, INT_MAX, "New item")->Name();
      } else if (!item) {
        return;
      } else if (kind == "DeleteItem") {
        // The selection moves to the next sibling, else the previous, else the parent item, and is
        // empty when the last top-level item goes.
        select = at + 1 < static_cast<int>(siblings.size()) ? siblings[static_cast<size_t>(at) + 1]->Name()
                 : at > 0                                   ? siblings[static_cast<size_t>(at) - 1]->Name()
                 : parent != menu                           ? parent->Name()
                                                            : std::string();
        Session->Delete(item);
      } else if (kind == "MoveUp") {
        // The first item cannot move up or nest, and the last cannot move down; those clicks do
        // nothing.
        if (at > 0) Session->MoveMenuItem(item, parent, at - 1);
      } else if (kind == "MoveDown") {
        if (at + 1 < static_cast<int>(siblings.size())) Session->MoveMenuItem(item, parent, at + 1);
      } else if (kind == "Nest") {
        // Nesting puts the item inside the sibling above it, with INT_MAX as its place there.
        if (at > 0) Session->MoveMenuItem(item, siblings[static_cast<size_t>(at) - 1], INT_MAX);
      } else if (kind == "Unnest") {
        // Only an item inside another item can come out: B inside A goes to just after A among A's
        // siblings.
        if (auto* up = dynamic_cast<TMenuItem*>(parent)) {
          TComponent* outer = up->GetParentComponent();
          const auto around = TDesignSession::MenuItems(outer);
          Session->MoveMenuItem(item, outer,
                                static_cast<int>(std::find(around.begin(), around.end(), up) - around.begin()) + 1);
        }
      }
    });
    // Rebuilt even when the edit raised, with the selection worked out before it.
    RefreshMenuEditor(select);
    // A new item: its caption is what a person types next.
    if ((kind == "AddItem" || kind == "AddSubItem") && MenuFields.count("Caption")) {
      // Caption is always a QLineEdit, made in BuildMenuEditor.
      auto* caption = static_cast<QLineEdit*>(MenuFields["Caption"]);
      caption->setFocus();
      caption->selectAll();
    }
  }

  void ChooseVerb(const std::string& name, int index) {
    Guarded([&] { Session->ExecuteVerb(Session->Find(name), index); });
  }

  // Typed rows are set first; an unmodified form then closes without a question.
  bool ConfirmClose() {
    if (!CommitTyped()) return false;
    if (!Session->IsModified()) return true;
    // With no Ask and no display the answer stays Cancel, so a modified form keeps the window open
    // there.
    TCloseAnswer answer = TCloseAnswer::Cancel;
    if (Ask) {
      answer = Ask();
    } else if (!NoOneThere()) {
      const auto button =
          QMessageBox::question(Window, "KEL Dialogs designer", Q("Save the changes to " + Session->Path() + "?"),
                                QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
      answer = button == QMessageBox::Save      ? TCloseAnswer::Save
               : button == QMessageBox::Discard ? TCloseAnswer::Discard
                                                : TCloseAnswer::Cancel;
    }
    if (answer == TCloseAnswer::Cancel) return false;
    if (answer == TCloseAnswer::Save) {
      try {
        Session->Save();
      } catch (const std::exception& e) {
        ShowError(e.what());
        // A failed save keeps the window open and the session as it was.
        return false;  // the edits stay: nothing is lost
      }
    }
    return true;
  }
};

TDesignerWindow::TDesignerWindow() : F(std::make_unique<Impl>()) {}

TDesignerWindow::~TDesignerWindow() {
  if (F->Window) {
    // CanClose is cleared before the window is deleted, so the window no longer calls into Impl to
    // confirm.
    F->Window->CanClose = nullptr;
    delete F->Window.data();
  }
}

std::unique_ptr<TDesignerWindow> TDesignerWindow::Open(const std::string& path) {
  std::unique_ptr<TDesignerWindow> w(new TDesignerWindow);
  std::error_code ec;
  // A path that does not exist, or cannot be checked (the error code form returns false then),
  // starts a new session under that path instead of reading one.
  w->F->Session =
      std::filesystem::exists(path, ec) ? TDesignSession::Open(path) : std::make_unique<TDesignSession>(path);
  w->F->BuildWindow();
  w->F->Window->show();
  // Lets the window show and lay itself out before a caller acts on it.
  QCoreApplication::processEvents();
  return w;
}

TDesignSession& TDesignerWindow::Session() { return *F->Session; }

void TDesignerWindow::ClickPalette(const std::string& className) {
  auto* button = F->Palette->findChild<QToolButton*>(Q(className));
  if (!button) throw EInvalidOperation(className + " is not on the palette");
  // The tab holding the button becomes current before the click, as a person would see it.
  for (int i = 0; i < F->Palette->count(); ++i)
    if (F->Palette->widget(i)->isAncestorOf(button)) F->Palette->setCurrentIndex(i);
  button->click();
}

void TDesignerWindow::Select(const std::string& component) {
  for (int i = 0; i < F->Components->count(); ++i)
    if (SameText(S(F->Components->item(i)->text()), component)) {
      F->Components->setCurrentRow(i);
      // The selection change has already run LeaveInspected and RefreshInspector; processing
      // events runs what they deferred.
      QCoreApplication::processEvents();  // what the selection started finishes, as for a click
      return;
    }
  throw EInvalidOperation("the form has no component named " + component);
}

std::string TDesignerWindow::Selected() const {
  return F->Components->currentItem() ? S(F->Components->currentItem()->text()) : std::string();
}

void TDesignerWindow::SetRow(const std::string& path, const std::string& value) {
  auto it = F->Editors.find(path);
  if (it == F->Editors.end()) throw EInvalidOperation("the inspector has no row " + path);
  if (auto* edit = qobject_cast<QLineEdit*>(it->second)) {
    edit->setText(Q(value));
    // Emitting returnPressed sends the text as Enter would.
    emit edit->returnPressed();
  } else if (auto* combo = qobject_cast<QComboBox*>(it->second)) {
    if (combo->isEditable()) {
      combo->setEditText(Q(value));
      emit combo->lineEdit()->returnPressed();
    } else {
      const int index = combo->findText(Q(value));
      if (index < 0) throw EInvalidOperation(path + " offers no value " + value);
      combo->setCurrentIndex(index);
      // The choice is set through a zero timer in MakeEditor, so events are processed for it to
      // happen before this returns.
      emit combo->activated(index);
      QCoreApplication::processEvents();
    }
  } else {
    // Labels and dialog rows have no text box that sets a value.
    throw EInvalidOperation(path + " cannot be typed into");
  }
}

void TDesignerWindow::TypeIntoRow(const std::string& path, const std::string& value) {
  auto it = F->Editors.find(path);
  QLineEdit* edit = it == F->Editors.end() ? nullptr : qobject_cast<QLineEdit*>(it->second);
  if (auto* combo = it == F->Editors.end() ? nullptr : qobject_cast<QComboBox*>(it->second)) edit = combo->lineEdit();
  if (!edit) throw EInvalidOperation(path + " cannot be typed into");
  edit->setFocus();
  // The whole text is selected, so the first character replaces it; no Enter follows, and the row
  // is left typed, for a save, a close or a change of selection to set.
  edit->selectAll();
  for (const QChar c : Q(value)) {
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(edit, &key);
  }
}

// Read in the order of the row kinds; a dialog row's text is found in the line edit inside its
// box.
std::string TDesignerWindow::RowText(const std::string& path) const {
  auto it = F->Editors.find(path);
  if (it == F->Editors.end()) throw EInvalidOperation("the inspector has no row " + path);
  if (auto* edit = qobject_cast<QLineEdit*>(it->second)) return S(edit->text());
  if (auto* combo = qobject_cast<QComboBox*>(it->second)) return S(combo->currentText());
  if (auto* label = qobject_cast<QLabel*>(it->second)) return S(label->text());
  if (auto* edit = it->second->findChild<QLineEdit*>()) return S(edit->text());
  return {};
}

std::vector<std::string> TDesignerWindow::OpenDropDown(const std::string& path) {
  auto it = F->Editors.find(path);
  auto* combo = it == F->Editors.end() ? nullptr : qobject_cast<QComboBox*>(it->second);
  if (!combo) throw EInvalidOperation(path + " has no drop-down");
  // Any other open list is closed first, so only this one is open afterwards.
  for (QComboBox* other : F->Window->findChildren<QComboBox*>()) other->hidePopup();
  if (QTreeWidgetItem* item = F->Rows[path]) F->Inspector->scrollToItem(item);
  QCoreApplication::processEvents();
  // A press of the mouse on the arrow, as a person opens it.
  const QPoint arrow(combo->width() - 6, combo->height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(arrow), QPointF(combo->mapToGlobal(arrow)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(combo, &press);
  QCoreApplication::processEvents();
  // What the open list shows, read from the list itself.
  QAbstractItemView* view = combo->view();
  if (!view->window()->isVisible()) throw EInvalidOperation(path + ": the list did not open");
  std::vector<std::string> entries;
  // Entries are read from the popup's model, including a disabled error entry.
  for (int i = 0; i < view->model()->rowCount(combo->rootModelIndex()); ++i)
    entries.push_back(S(view->model()->index(i, combo->modelColumn(), combo->rootModelIndex()).data().toString()));
  return entries;
}

void TDesignerWindow::ChooseFromDropDown(const std::string& path, const std::string& entry) {
  auto it = F->Editors.find(path);
  auto* combo = it == F->Editors.end() ? nullptr : qobject_cast<QComboBox*>(it->second);
  // Needs the list opened first, e.g. by OpenDropDown.
  if (!combo || !combo->view()->window()->isVisible()) throw EInvalidOperation(path + ": its list is not open");
  const int index = combo->findText(Q(entry));
  if (index < 0) throw EInvalidOperation(path + " offers no " + entry);
  // Down to the entry and Enter, as a person chooses it from the open list with the keyboard.
  QAbstractItemView* view = combo->view();
  view->setCurrentIndex(view->model()->index(index, combo->modelColumn(), combo->rootModelIndex()));
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &key);
  }
  // Events are processed three times over so that the list's closing and what the choice sets off,
  // including the commit deferred by a zero timer, get to run.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

std::vector<std::string> TDesignerWindow::InspectorRows() const {
  std::vector<std::string> out;
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
    // Paths come out depth-first, children of collapsed rows included.
    out.push_back(S(item->data(0, Qt::UserRole).toString()));
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
  };
  for (int i = 0; i < F->Inspector->topLevelItemCount(); ++i) walk(F->Inspector->topLevelItem(i));
  return out;
}

void TDesignerWindow::ClickEllipsis(const std::string& path) {
  // Found by the object name MakeEditor gave the button, path plus "...".
  auto* button = F->Window->findChild<QToolButton*>(Q(path + "..."));
  if (!button) throw EInvalidOperation(path + " has no ellipsis button");
  button->click();
}

void TDesignerWindow::DoubleClick(const std::string& component) {
  Select(component);
  // The signal is emitted directly rather than built from mouse events.
  emit F->Components->itemDoubleClicked(F->Components->currentItem());
}

std::vector<std::string> TDesignerWindow::ContextMenu(const std::string& component) {
  // Gives the verbs without opening a menu; an unknown name raises from Find.
  return F->Session->Verbs(F->Session->Find(component));
}

void TDesignerWindow::ChooseVerb(const std::string& component, int index) { F->ChooseVerb(component, index); }

void TDesignerWindow::Save() { F->SaveTyped(); }

void TDesignerWindow::PressKeys(const std::string& keys) {
  const QKeySequence sequence(Q(keys));
  if (sequence.isEmpty()) throw EInvalidOperation("no keys in " + keys);
  F->Window->activateWindow();
  QCoreApplication::processEvents();
  QWidget* target = F->Window->focusWidget() ? F->Window->focusWidget() : F->Window.data();
  // Only the first key combination of the sequence is pressed, e.g. "Ctrl+S".
  const QKeyCombination combo = sequence[0];
  // As a key from the window system: the shortcut map first, then the focused widget.
  if (!qt_sendShortcutOverrideEvent(target, 0, combo.key(), combo.keyboardModifiers(), QString(), false, 1)) {
    QKeyEvent press(QEvent::KeyPress, combo.key(), combo.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combo.key(), combo.keyboardModifiers());
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  }
  QCoreApplication::processEvents();
}

void TDesignerWindow::FocusComponents() {
  F->Components->setFocus();
  QCoreApplication::processEvents();
}

void TDesignerWindow::ChooseMenu(const std::string& menu, const std::string& item) {
  for (QAction* top : F->Window->menuBar()->actions()) {
    // Names are compared without marks or shortcut text, so "Edit" and "Delete" match
    // "&Delete\tDel".
    if (!SameText(StripMark(S(top->text())), menu)) continue;
    QMenu* m = top->menu();
    // Emitted so UpdateActions sets the enabled states before they are read.
    emit m->aboutToShow();
    for (QAction* a : m->actions())
      if (SameText(StripMark(S(a->text())), item)) {
        if (!a->isEnabled()) throw EInvalidOperation(menu + " > " + item + " is disabled");
        a->trigger();
        QCoreApplication::processEvents();
        return;
      }
  }
  throw EInvalidOperation("the menu has no " + menu + " > " + item);
}

void TDesignerWindow::OpenMenuEditor(const std::string& menu) {
  F->OpenMenuEditor(menu);
  QCoreApplication::processEvents();
}

std::vector<std::string> TDesignerWindow::MenuEditorItems() const {
  std::vector<std::string> out;
  if (!F->MenuEditor || !F->MenuEditor->isVisible()) throw EInvalidOperation("the menu editor is not open");
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    // Two spaces per level before the shown text, so a sub-item "Open" under a top-level item
    // gives "  Open".
    out.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + S(item->text(0)));
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < F->MenuTree->topLevelItemCount(); ++i) walk(F->MenuTree->topLevelItem(i), 0);
  return out;
}

void TDesignerWindow::SelectMenuItem(const std::string& name) {
  if (!F->MenuEditor || !F->MenuEditor->isVisible()) throw EInvalidOperation("the menu editor is not open");
  for (QTreeWidgetItemIterator it(F->MenuTree); *it; ++it)
    if (SameText(S((*it)->data(0, Qt::UserRole).toString()), name)) {
      F->MenuTree->setCurrentItem(*it);
      QCoreApplication::processEvents();
      return;
    }
  throw EInvalidOperation("the menu has no item named " + name);
}

std::string TDesignerWindow::SelectedMenuItem() const { return F->SelectedItemName(); }

void TDesignerWindow::ClickMenuEditor(const std::string& button) {
  auto* b = F->MenuEditor ? F->MenuEditor->findChild<QPushButton*>(Q(button)) : nullptr;
  if (!b || !F->MenuEditor->isVisible()) throw EInvalidOperation("the menu editor has no button " + button);
  if (!b->isEnabled()) throw EInvalidOperation(button + " is disabled");
  b->click();
  QCoreApplication::processEvents();
}

void TDesignerWindow::SetMenuField(const std::string& field, const std::string& value) {
  auto it = F->MenuFields.find(field);
  if (!F->MenuEditor || !F->MenuEditor->isVisible() || it == F->MenuFields.end())
    throw EInvalidOperation("the menu editor has no field " + field);
  if (!it->second->isEnabled()) throw EInvalidOperation(field + " is disabled: no item is selected");
  if (auto* edit = qobject_cast<QLineEdit*>(it->second)) {
    edit->setText(Q(value));
    emit edit->returnPressed();
  } else if (auto* spin = qobject_cast<QSpinBox*>(it->second)) {
    // std::stoi raises for text that does not start with a number.
    spin->setValue(std::stoi(value));
    // Emitted by hand, since setValue alone does not finish an edit; the item is set only if the
    // value differs.
    emit spin->editingFinished();
  } else if (auto* box = qobject_cast<QCheckBox*>(it->second)) {
    // Any text but "True" unticks; ticking a box already in that state sends no toggled signal and
    // so makes no edit.
    box->setChecked(SameText(value, "True"));
  }
  QCoreApplication::processEvents();
}

void TDesignerWindow::SaveMenuEditorPicture(const std::string& path) {
  if (!F->MenuEditor || !F->MenuEditor->isVisible()) throw EInvalidOperation("the menu editor is not open");
  QCoreApplication::processEvents();
  // Only the menu editor is drawn, not the main window.
  if (!F->MenuEditor->grab().toImage().save(Q(path), "PNG")) throw EInOutError("cannot write " + path);
}

std::vector<std::string> TDesignerWindow::ComponentNames() const {
  std::vector<std::string> out;
  for (int i = 0; i < F->Components->count(); ++i) out.push_back(S(F->Components->item(i)->text()));
  return out;
}

std::string TDesignerWindow::Title() const { return S(F->Window->windowTitle()); }

bool TDesignerWindow::Close() {
  // Already closed counts as closed.
  if (!F->Window || !F->Open) return true;
  F->Window->close();
  QCoreApplication::processEvents();
  // False when ConfirmClose refused, e.g. on Cancel or a failed save.
  return !F->Open;
}

bool TDesignerWindow::IsOpen() const { return F->Open; }

void TDesignerWindow::SetCloseQuestion(std::function<TCloseAnswer()> ask) { F->Ask = std::move(ask); }

void TDesignerWindow::SetLinesAnswer(std::function<bool(std::vector<std::string>&)> answer) {
  F->LineAnswer = std::move(answer);
}

std::string TDesignerWindow::LastError() const { return F->LastError; }

void TDesignerWindow::SavePicture(const std::string& path) {
  QCoreApplication::processEvents();
  // Grabs the window, then paints over it each visible drop-down list, which is a window of its
  // own, where it lies.
  QImage picture = F->Window->grab().toImage();
  // An open drop-down is a window of its own: draw it where it lies over the main window.
  for (QComboBox* combo : F->Window->findChildren<QComboBox*>()) {
    QWidget* popup = combo->view()->window();
    if (popup == F->Window || !popup->isVisible()) continue;
    QPainter p(&picture);
    p.drawPixmap(F->Window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
  }
  if (!picture.save(Q(path), "PNG")) throw EInOutError("cannot write " + path);
}

void TDesignerWindow::Run() {
  QEventLoop loop;
  // Replaces the Closed set in BuildWindow: it still marks the window closed, and also ends the
  // loop.
  F->Window->Closed = [this, &loop] {
    F->Open = false;
    loop.quit();
  };
  // A window closed already returns at once.
  if (F->Open) loop.exec();
}

void DesignerTourStop(const TDesignerStop& stop, const std::string& picture, std::ostream& out) {
  auto window = TDesignerWindow::Open(stop.FormFile);
  // A stop on the menu editor selects the menu first, lists the editor's items three spaces in,
  // and pictures only the editor.
  if (!stop.MenuEditor.empty()) {
    window->Select(stop.MenuEditor);
    window->OpenMenuEditor(stop.MenuEditor);
    if (!stop.MenuItem.empty()) window->SelectMenuItem(stop.MenuItem);
    for (const auto& line : window->MenuEditorItems()) out << "   " << line << "\n";
    window->SaveMenuEditorPicture(picture);
    return;
  }
  if (!stop.Select.empty()) window->Select(stop.Select);
  // Otherwise the stop selects a component if given, lists a row's drop-down entries if asked, and
  // pictures the whole window.
  if (!stop.DropDown.empty()) {
    out << "   row " << stop.DropDown << " drop-down:";
    for (const auto& entry : window->OpenDropDown(stop.DropDown)) out << " " << entry;
    out << "\n";
  }
  window->SavePicture(picture);
}

int RunDesignerWindow(const std::string& path) {
  try {
    // The Qt platform and the design package must be in place before the form file is read.
    platforms::Install("qt");
    LoadDesignPackage();
    auto window = TDesignerWindow::Open(path);
    // The window has been opened before this check; with no display the run ends with ExitUsage
    // instead of waiting on a window no one sees.
    if (NoOneThere()) {
      StdErr() << "keldialogs designer: no display to show the window on (Qt's " << S(QGuiApplication::platformName())
               << " platform)\n";
      return ExitUsage;
    }
    window->Run();
    return ExitTrue;
  } catch (const EFormFileError& e) {
    // The message takes the form FILE:LINE:COLUMN: message, and the box, when there is a display,
    // adds that the file was not changed.
    const std::string message = FormFileErrorText({path}, e);
    StdErr() << "keldialogs designer: " << message << "\n";
    if (!NoOneThere())
      QMessageBox::critical(nullptr, "KEL Dialogs designer", Q(message + "\n\nThe file is left as it is."));
  } catch (const std::exception& e) {
    StdErr() << "keldialogs designer: " << e.what() << "\n";
  }
  return ExitUsage;
}

}  // namespace kel::app
