// The peer of a form: its window, with the menu bar above the client area, kept in step with
// the form both ways.
#include <QAbstractNativeEventFilter>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <algorithm>

#ifdef KEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "host/controls/Menus.h"
#include "platforms/qt/QtInternal.h"

namespace kel::qt {

class FormWindow : public QWidget, public ModelLink {
 public:
  FormPeer* Peer = nullptr;
  FormWindow() { setFocusPolicy(Qt::StrongFocus); }

  // The native window was destroyed by someone else (another program, a window manager going
  // away): the form ends as if closed, since no one can answer it any more.
  void LostFromOutside() {
    if (auto* form = dynamic_cast<TForm*>(Control)) Guarded([form] { form->Close(); });
  }

 protected:
  bool focusNextPrevChild(bool) override { return false; }
  void focusInEvent(QFocusEvent* e) override {
    QWidget::focusInEvent(e);
    // A click on what takes no focus (a disabled button, a label) lands here: the focus stays
    // with the model's active control, which keeps its frame and caret.
    auto* form = dynamic_cast<TForm*>(Control);
    QtPeer* active = form && form->ActiveControl() ? PeerOf(*form->ActiveControl()) : nullptr;
    if (active && active->Widget() && active->Widget()->isEnabled() && active->Widget()->isVisible())
      active->Widget()->setFocus(Qt::OtherFocusReason);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!RouteKey(Control, e)) QWidget::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    // The close box asks; the model decides (and the peer goes when the form hides).
    e->ignore();
    if (auto* form = dynamic_cast<TForm*>(Control)) Guarded([form] { form->CloseBoxClicked(); });
  }
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    if (Peer) Peer->GeometryFromQt();
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (Peer) Peer->GeometryFromQt();
  }
};

namespace {
#ifdef KEL_HAVE_XCB
// Tells a form's window that the X server destroyed it behind Qt's back.
class DestroyWatch : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    const auto gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<FormWindow*>(w); f && f->Control && f->internalWinId() == gone)
        QTimer::singleShot(0, f, [f] { f->LostFromOutside(); });  // not inside Qt's event handling
    return false;
  }
};
#endif

// A form's window is a dialog to screen readers (named by its title), not a plain pane.
QAccessibleInterface* FormAccessible(const QString&, QObject* object) {
  auto* w = dynamic_cast<FormWindow*>(object);
  return w ? new QAccessibleWidget(w, QAccessible::Dialog) : nullptr;
}

void WatchForDestroyedWindows() {
#ifdef KEL_HAVE_XCB
  if (QGuiApplication::platformName() != "xcb") return;
  static auto* watch = [] {
    auto* w = new DestroyWatch;  // lives as long as the application
    qApp->installNativeEventFilter(w);
    return w;
  }();
  (void)watch;
#endif
}

class MenuWatch : public TComponent {
 public:
  explicit MenuWatch(FormPeer* peer) : TComponent(nullptr), FPeer(peer) {}

 protected:
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove) FPeer->MenuGone(c);
  }

 private:
  FormPeer* FPeer;
};
}  // namespace

FormPeer::FormPeer(TForm& form) : QtPeer(form) {
  WatchForDestroyedWindows();
  static const bool accessible = (QAccessible::installFactory(FormAccessible), InstallEditorAccessible(), true);
  (void)accessible;
  FWindow = new FormWindow;
  // The style marks the focused control only after keyboard navigation; in a dialog the
  // control that takes the keys is always marked.
  FWindow->setAttribute(Qt::WA_KeyboardFocusChange);
  FWindow->Peer = this;
  FMenuWatch = new MenuWatch(this);
  FClient = new QWidget(FWindow);
  FApplying = true;
  Attach(FWindow);
  RebuildMenu();
  FApplying = false;
}

FormPeer::~FormPeer() {
  if (FWindow) FWindow->Peer = nullptr;
  if (FHookedMenu) FHookedMenu->Items()->OnMenuChanged = nullptr;
  delete FMenuWatch;
}

void FormPeer::MenuGone(TComponent* menu) {
  if (menu == FHookedMenu) FHookedMenu = nullptr;
  ScheduleMenu();
}

void FormPeer::ApplyStyle() {
  TForm& f = Form();
  Qt::WindowFlags flags;
  switch (f.BorderStyle()) {
    case bsNone:
      flags = Qt::Window | Qt::FramelessWindowHint;
      break;
    case bsDialog:
      flags = Qt::Dialog;
      break;
    case bsToolWindow:
    case bsSizeToolWin:
      flags = Qt::Tool;
      break;
    case bsSingle:
    case bsSizeable:
      flags = Qt::Window;
      break;
  }
  if (f.BorderStyle() != bsNone) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (f.BorderIcons().Contains(biSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    const bool minMax = f.BorderStyle() == bsSingle || f.BorderStyle() == bsSizeable;
    if (minMax && f.BorderIcons().Contains(biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
    if (minMax && f.BorderIcons().Contains(biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
    if (f.BorderIcons().Contains(biHelp)) flags |= Qt::WindowContextHelpButtonHint;
  }
  if (f.FormStyle() == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  const bool wasVisible = FWindow->isVisible();
  if (FWindow->windowFlags() != flags) FWindow->setWindowFlags(flags);  // hides the window
  FWindow->setWindowModality(f.IsModal() ? Qt::ApplicationModal : Qt::NonModal);
  ApplyBounds();
  if (wasVisible && !FWindow->isVisible()) FWindow->show();
}

void FormPeer::ApplyBounds() {
  TForm& f = Form();
  const TFrameInsets fr = f.Frame();
  const int mh = f.Menu() ? MenuBarHeight() : 0;
  const int w = std::max(f.Width() - fr.Left - fr.Right, 1);
  const int h = std::max(f.Height() - fr.Top - fr.Bottom, 0) + mh;
  const bool old = FApplying;
  FApplying = true;
  const bool fixed = f.BorderStyle() != bsSizeable && f.BorderStyle() != bsSizeToolWin;
  if (fixed) {
    FWindow->setFixedSize(w, std::max(h, 1));
  } else {
    FWindow->setMinimumSize(0, 0);
    FWindow->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  FWindow->setGeometry(f.Left() + fr.Left, f.Top() + fr.Top - mh, w, std::max(h, 1));
  if (FMenuBar) {
    FMenuBar->setGeometry(0, 0, w, mh);
    FMenuBar->setVisible(mh > 0);
  }
  FClient->setGeometry(0, mh, w, h - mh);
  FApplying = old;
}

void FormPeer::GeometryFromQt() {
  if (FApplying || !FWindow->isVisible()) return;
  TForm& f = Form();
  const TFrameInsets fr = f.Frame();
  const int mh = f.Menu() ? MenuBarHeight() : 0;
  const QRect g = FWindow->geometry();
  if (FMenuBar) FMenuBar->setGeometry(0, 0, g.width(), mh);
  FClient->setGeometry(0, mh, g.width(), g.height() - mh);
  const int left = g.x() - fr.Left, top = g.y() - (fr.Top - mh);
  const int width = g.width() + fr.Left + fr.Right, height = g.height() - mh + fr.Top + fr.Bottom;
  if (left == f.Left() && top == f.Top() && width == f.Width() && height == f.Height()) return;
  FApplying = true;
  Guarded([&] { f.SetBounds(left, top, width, height); });
  FApplying = false;
}

void FormPeer::Update(TAspect a) {
  TForm& f = Form();
  switch (a) {
    case TAspect::Bounds:
      if (!FApplying || !FWindow->isVisible()) ApplyBounds();
      break;
    case TAspect::Style:
      ApplyStyle();
      break;
    case TAspect::Caption:
      FWindow->setWindowTitle(ToQ(f.Caption()));
      break;
    case TAspect::Image: {
      const TIcon* icon = f.Icon()->Empty() ? Application->Icon() : f.Icon();
      if (!icon->Empty()) FWindow->setWindowIcon(QIcon(QPixmap::fromImage(ToQImage(*icon, false))));
      break;
    }
    case TAspect::Items:
      ScheduleMenu();
      ApplyBounds();
      break;
    case TAspect::Visible:
      if (f.Visible() && !FWindow->isVisible()) ShowWhenReady(FWindow);
      if (!f.Visible()) FWindow->hide();
      break;
    default:
      break;
  }
}

QRect FormPeer::ModelRect() const {
  if (!FClient) return {};
  return QRect(FClient->mapToGlobal(QPoint(0, 0)), FClient->size());
}

std::string FormPeer::ShownText() const { return FWindow ? FromQ(FWindow->windowTitle()) : std::string(); }

void FormPeer::ScheduleMenu() {
  if (FMenuDirty) return;
  FMenuDirty = true;
  // Deferred: the menu may be half destroyed while its notifications run.
  QTimer::singleShot(0, FWindow, [w = QPointer<FormWindow>(FWindow)] {
    if (w && w->Peer) w->Peer->ActionOf(nullptr);
  });
}

QAction* FormPeer::ActionOf(TMenuItem* item) {
  if (FMenuDirty) RebuildMenu();
  if (!item) return nullptr;
  auto it = FActions.find(item);
  return it == FActions.end() ? nullptr : it->second.data();
}

void FormPeer::RebuildMenu() {
  FMenuDirty = false;
  TMainMenu* menu = Form().Menu();
  if (menu != FHookedMenu) {
    if (FHookedMenu) {
      FHookedMenu->Items()->OnMenuChanged = nullptr;
      FHookedMenu->RemoveFreeNotification(FMenuWatch);
    }
    FHookedMenu = menu;
    if (menu) {
      menu->FreeNotification(FMenuWatch);
      menu->Items()->OnMenuChanged = [this](TMenuItem&) { ScheduleMenu(); };
    }
  }
  if (!menu && !FMenuBar) return;
  if (!FMenuBar) {
    // Made only for a form with a menu: a menu bar costs its style icons at start-up.
    FMenuBar = new QMenuBar(FWindow);
    FMenuBar->setNativeMenuBar(false);
    FMenuBar->setFocusPolicy(Qt::NoFocus);
    ApplyBounds();
  }
  // Old actions may be running their own triggered signal: delete them later.
  for (QAction* a : FMenuBar->actions()) {
    FMenuBar->removeAction(a);
    if (a->parent() == FMenuBar) a->deleteLater();
    if (QMenu* m = a->menu()) m->deleteLater();
  }
  FActions.clear();
  if (!menu) return;
  std::function<void(QWidget*, TMenuItem*)> add = [&](QWidget* into, TMenuItem* item) {
    if (!item->Visible()) return;
    if (item->Caption() == "-") {
      if (auto* m = dynamic_cast<QMenu*>(into)) m->addSeparator();
      return;
    }
    QAction* action;
    if (item->Count() > 0) {
      auto* sub = new QMenu(ToQ(item->Caption()), FMenuBar);
      for (int i = 0; i < item->Count(); ++i) add(sub, item->Items(i));
      action = sub->menuAction();
    } else {
      action = new QAction(ToQ(item->Caption()), FMenuBar);
      action->setCheckable(item->Checked());
      action->setChecked(item->Checked());
      // The item's key, shown beside its caption and pressed in the window (the text is Qt's own).
      if (!item->ShortCut().empty())
        action->setShortcut(QKeySequence(ToQ(item->ShortCut()), QKeySequence::PortableText));
      QObject::connect(action, &QAction::triggered, FMenuBar, [this, item] {
        if (!FMenuDirty) Guarded([item] { item->Click(); });
      });
    }
    action->setEnabled(item->Enabled());
    into->addAction(action);
    FActions[item] = action;
  };
  for (TMenuItem* top : menu->ShownItems()) add(FMenuBar, top);
}

void OrderLikeTabs(const TWinControl& parent) {
  std::vector<TWinControl*> kids;
  for (int i = 0; i < parent.ControlCount(); ++i)
    if (auto* w = dynamic_cast<TWinControl*>(parent.Controls(i))) kids.push_back(w);
  std::stable_sort(kids.begin(), kids.end(),
                   [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (TWinControl* w : kids) {
    // Raising moves the widget to the end of its parent's children, which is the order screen
    // readers walk; windowed controls lie above the painted ones anyway.
    if (QtPeer* p = PeerOf(*w); p && p->Widget()) p->Widget()->raise();
    OrderLikeTabs(*w);
  }
}

int MenuBarHeight() {
  static int height = [] {
    QMenuBar bar;
    bar.setNativeMenuBar(false);
    bar.addAction("File");
    return bar.sizeHint().height();
  }();
  return height;
}

}  // namespace kel::qt
