// Shared between the parts of the Qt platform: the application object, conversions, the peer
// base class and the routing of a person's input into the model.
#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>

#include "host/controls/Forms.h"

class QKeyEvent;
class QMenuBar;
class QAction;

namespace kel {
class TDesktopDialog;
}

namespace kel::qt {

// Creates the QApplication on first use (offscreen when there is no display).
void EnsureApplication();

// Model code runs inside Qt event handlers; an exception must not cross Qt's event loop, so it
// is kept here and rethrown once control is back with the modal loop or the scripted user.
void Guarded(const std::function<void()>& fn);
void RethrowPending();
// Processes pending events (and deferred deletions) without waiting.
void Pump();
// A form's window is shown once its controls are all there: on the next wait, step or picture.
void ShowWhenReady(QWidget* window);
void ShowPendingWindows();

// The model's strings are UTF-8 bytes. A byte that is not part of valid UTF-8 is shown as the
// lone surrogate U+DC80 + (byte - 0x80), which Qt draws as a replacement mark and FromQ turns
// back into that byte: text makes the round trip model -> screen -> model unchanged.
QString ToQ(std::string_view s);
std::string FromQ(const QString& s);
QColor ToQColor(TColor c);
QFont ToQFont(const TFont& font);
// With `transparent`, the colour of the bottom-left pixel is left clear; `firstOf` > 1 takes
// the first of that many images side by side (a glyph strip).
QImage ToQImage(const TGraphic& g, bool transparent, int firstOf = 1);

// Set by a peer on its widget; cleared when the peer goes, so a widget that outlives its peer
// (deleted later) never touches the model again.
struct ModelLink {
  TControl* Control = nullptr;
};

// A key pressed in a widget of a form: keys that mean something to the form go to
// TForm::KeyDown, characters to the control. Returns false when the key is not ours.
bool RouteKey(TControl* receiver, QKeyEvent* e);
// A key RouteKey takes on its press: its release is ours too.
bool IsRoutedKey(QKeyEvent* e);
// The focus moved in Qt by a person's action: tell the model.
void FocusFromQt(TControl* control, Qt::FocusReason reason);

class QtPeer : public TControlPeer {
 public:
  explicit QtPeer(TControl& control) : FControl(control) {}
  ~QtPeer() override;
  void Changed(TAspect aspect) override;
  QWidget* Widget() const { return FWidget; }
  // Where the widgets of child controls go.
  virtual QWidget* Container() const { return FWidget; }
  // The rectangle reported to tests: relative to the parent's client area.
  virtual QRect ModelRect() const;
  // Text the widget shows, and the part of it shown selected.
  virtual std::string ShownText() const { return {}; }
  virtual std::string ShownSelection() const { return {}; }
  // Brings the widget in step with the model at once, before it is looked at.
  virtual void CatchUp() {}
  // The name a screen reader gives the control, from the model.
  void UpdateAccessibleName();

 protected:
  // Puts `w` under the parent's container and applies every aspect once.
  void Attach(QWidget* w);
  virtual void Update(TAspect aspect) { (void)aspect; }
  // Qt fills the widget with the control's colour before the widget paints.
  virtual bool FillsBackground() const { return false; }
  TControl& FControl;
  QPointer<QWidget> FWidget;

 private:
  void ApplyPalette();
};

QtPeer* PeerOf(const TControl& control);

class FormWindow;

class FormPeer : public QtPeer {
 public:
  explicit FormPeer(TForm& form);
  ~FormPeer() override;
  QWidget* Container() const override { return FClient; }
  QRect ModelRect() const override;
  std::string ShownText() const override;
  TForm& Form() const { return static_cast<TForm&>(FControl); }
  // The action that shows `item` in the menu bar (rebuilt first when the menu changed).
  QAction* ActionOf(TMenuItem* item);
  // The window moved or was resized by a person or the window manager.
  void GeometryFromQt();
  void MenuGone(TComponent* menu);

 protected:
  void Update(TAspect aspect) override;
  bool FillsBackground() const override { return true; }

 private:
  void ApplyBounds();
  void ApplyStyle();
  void ScheduleMenu();
  void RebuildMenu();
  FormWindow* FWindow = nullptr;
  QPointer<QWidget> FClient;
  QPointer<QMenuBar> FMenuBar;
  TMainMenu* FHookedMenu = nullptr;
  TComponent* FMenuWatch = nullptr;
  bool FMenuDirty = false;
  bool FApplying = false;
  std::map<TMenuItem*, QPointer<QAction>> FActions;
};

// Creates the peer that suits the control's class.
std::unique_ptr<TControlPeer> CreatePeerFor(TControl& control);
// The peers of each family of controls; null for a control of another family.
std::unique_ptr<TControlPeer> CreateControlPeer(TControl& control);    // edit, buttons, check box
std::unique_ptr<TControlPeer> CreateMemoPeer(TControl& control);       // multi-line edits
std::unique_ptr<TControlPeer> CreateTreePeer(TControl& control);       // tree views
std::unique_ptr<TControlPeer> CreateRichEditPeer(TControl& control);   // the multi-line editor
std::unique_ptr<TControlPeer> CreateChoicePeer(TControl& control);     // lists, radio and group boxes, paint boxes
std::unique_ptr<TControlPeer> CreateContainerPeer(TControl& control);  // any other windowed control
// Any control without a window of its own.
std::unique_ptr<TControlPeer> CreatePaintedPeer(TControl& control);
// A person selects the item at `path` of a tree: opens each node on the way by its expand
// button and clicks the row. False when the control has no tree peer.
bool UserSelectInTree(TControl& control, const std::string& path);
int MenuBarHeight();
// What screen readers see of the multi-line editor and the one-line edit (QtAccessible.cpp):
// installed before any window shows, told when the text or the caret changed.
void InstallEditorAccessible();
void EditorChanged(QWidget* view, bool text);
void LineEditChanged(QWidget* edit);
// Puts the widgets of `parent`'s controls, at every depth, in the model's tab order.
void OrderLikeTabs(const TWinControl& parent);
// Runs the desktop's own dialog for a standard dialog; true when the person confirmed it.
bool RunQtCommonDialog(TDesktopDialog& dialog);

// Printing (QtPrinting.cpp, the module "keldialogs_qt_print", see QtPrintModule.h): the
// machine's printers and the PDF printer, and a job on one.
std::vector<TPrinterInfo> QtPrinters();
std::unique_ptr<TPrintJob> QtStartPrintJob(const TPrintJobSettings& settings);

}  // namespace kel::qt
