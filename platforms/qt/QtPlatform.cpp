// The Qt platform: application object, metrics, the modal wait, the scripted user's real input
// events and the desktop services.
#include "platforms/qt/QtPlatform.h"

#include <dlfcn.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <thread>
#include <tuple>

#ifdef KEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "host/base/Modules.h"
#include "host/base/Utf8.h"
#include "host/controls/DescribeForm.h"
#include "host/controls/Menus.h"
#include "platforms/qt/QtInternal.h"
#include "platforms/qt/QtPrintModule.h"

// Exported by Qt Gui for its test library: offers a key to the shortcut map of the application.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace kel::qt {

namespace {
std::exception_ptr& Pending() {
  static std::exception_ptr pending;
  return pending;
}

#ifdef KEL_HAVE_XCB
// A connection to the display, or null. It is kept open until Qt has its own: a server whose
// last client leaves resets, and Qt's connection would then fail.
xcb_connection_t*& HeldConnection() {
  static xcb_connection_t* held = nullptr;
  return held;
}
xcb_connection_t* ConnectDisplay() {
  if (xcb_connection_t* c = std::exchange(HeldConnection(), nullptr)) return c;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (c && xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  return c;
}
#endif

void UsePlatformColours(QApplication& app) {
  QPalette p = app.palette();
  p.setColor(QPalette::Window, ToQColor(clBtnFace));
  p.setColor(QPalette::WindowText, ToQColor(clWindowText));
  p.setColor(QPalette::Base, ToQColor(clWindow));
  p.setColor(QPalette::Text, ToQColor(clWindowText));
  p.setColor(QPalette::Button, ToQColor(clBtnFace));
  p.setColor(QPalette::ButtonText, ToQColor(clBtnText));
  p.setColor(QPalette::Highlight, ToQColor(clHighlight));
  p.setColor(QPalette::HighlightedText, ToQColor(clHighlightText));
  p.setColor(QPalette::ToolTipBase, ToQColor(clInfoBk));
  p.setColor(QPalette::ToolTipText, ToQColor(clInfoText));
  p.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(clGrayText));
  p.setColor(QPalette::Disabled, QPalette::Text, ToQColor(clGrayText));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(clGrayText));
  app.setPalette(p);
}

// Offscreen and minimal have no window system: no input to grab for a popup, no stack to raise a
// window in, no frame to pass size hints to. Qt says so for every menu, drop-down and new
// window, a line each, which drowns what the program itself prints. Every other message goes on
// to Qt's handler.
QtMessageHandler& QtHandler() {
  static QtMessageHandler handler = nullptr;
  return handler;
}

void WithoutWindowSystemNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support "))) return;
  if (QtHandler()) QtHandler()(type, context, message);
}
}  // namespace

void EnsureApplication() {
  if (QApplication::instance()) return;
  // Qt keeps argc and argv for the life of the application.
  static int argc = 1;
  static char arg0[] = "keldialogs";
  static char* argv[] = {arg0, nullptr};
  const bool chosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
  bool display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#ifdef KEL_HAVE_XCB
  xcb_connection_t* check = nullptr;
  if (!chosen && display && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !(check = ConnectDisplay())) {
    // stdio, not <iostream>: that would set up the standard streams in every program.
    std::fprintf(stderr, "keldialogs: cannot open display %s; drawing offscreen instead\n",
                 qgetenv("DISPLAY").constData());
    display = false;
  }
#endif
  // Without a display there is no one to see the windows; Qt would abort, so draw offscreen.
  if (!chosen && !display) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Our forms measure text before their windows exist, so fontconfig's start-up (its
  // configuration and caches, a few milliseconds) would delay the first window: it runs on a
  // second thread while Qt starts. The same library is the one Qt loads later.
  std::thread fonts([] {
    if (void* lib = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL))
      if (auto init = reinterpret_cast<int (*)()>(dlsym(lib, "FcInit"))) init();
  });
  auto* app = new QApplication(argc, argv);  // lives as long as the process
  fonts.join();
#ifdef __GLIBC__
  // What fontconfig's thread freed stays in a malloc arena of its own, which no other thread
  // reuses: handed back now rather than kept for the life of the program.
  malloc_trim(0);
#endif
  const QString qpa = QGuiApplication::platformName();
  if (qpa == "offscreen" || qpa == "minimal") QtHandler() = qInstallMessageHandler(WithoutWindowSystemNotices);
#ifdef KEL_HAVE_XCB
  if (check) xcb_disconnect(check);
#endif
  app->setQuitOnLastWindowClosed(false);
  QApplication::setStyle("Fusion");
  UsePlatformColours(*app);
  if (Application) QApplication::setApplicationName(ToQ(Application->Title()));
}

void Guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    if (!Pending()) Pending() = std::current_exception();
  }
}

void RethrowPending() {
  if (Pending()) std::rethrow_exception(std::exchange(Pending(), nullptr));
}

namespace {
std::vector<QPointer<QWidget>>& PendingShows() {
  static std::vector<QPointer<QWidget>> pending;
  return pending;
}
}  // namespace

void ShowWhenReady(QWidget* window) { PendingShows().emplace_back(window); }

void ShowPendingWindows() {
  // Showing a window before its children exist costs a second layout and paint of each.
  auto pending = std::exchange(PendingShows(), {});
  for (auto& w : pending)
    if (w && !w->isVisible()) {
      auto* link = dynamic_cast<ModelLink*>(w.data());
      if (link && link->Control && !link->Control->Visible()) continue;
      if (auto* form = link ? dynamic_cast<TForm*>(link->Control) : nullptr) OrderLikeTabs(*form);
      w->show();
      w->activateWindow();  // a window that has just opened takes the keyboard
    }
}

void Pump() {
  ShowPendingWindows();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const TQtPrintModule& PrintModule() {
  static const TQtPrintModule* module = [] {
    try {
      return static_cast<const TQtPrintModule*>(
          LoadModule({"keldialogs_qt_print", "Printing on the Qt platform", KEL_QT_PRINT_PACKAGE})());
    } catch (const EModuleNotFound& e) {
      throw EInOutError(e.Message());
    }
  }();
  return *module;
}

}  // namespace kel::qt

namespace kel {

using namespace kel::qt;

namespace {

bool Silent() { return std::getenv("KEL_SILENT") != nullptr; }

bool NoOneThere() {
  const QString name = QGuiApplication::platformName();
  return name == "offscreen" || name == "minimal";
}

#ifdef KEL_HAVE_XCB
// True when a window manager runs on the X display (it decorates windows with a frame): one
// has taken the root window's substructure redirection, whether or not it speaks EWMH.
bool WindowManagerRuns() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return true;
  xcb_connection_t* c = x11->connection();
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_get_window_attributes_reply_t* attrs =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, screen->root), nullptr);
  if (!attrs) return true;
  const bool found = attrs->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
  free(attrs);
  return found;
}
#endif

class QtPlatform : public Platform {
 public:
  QtPlatform() { EnsureApplication(); }
  ~QtPlatform() override {
    // Qt is not touched here: this may run among the exit handlers, after Qt's own clean-up.
    if (FCanberra) FSound.Destroy(FCanberra);
  }

  std::string Name() const override { return "qt"; }

  TSize TextExtent(const TFont& font, const std::string& text) override {
    const QFontMetrics& fm = Metrics(font);
    int lines = 1, widest = 0;
    std::string line;
    auto flush = [&] { widest = std::max(widest, fm.horizontalAdvance(ToQ(line))), line.clear(); };
    for (char c : text) {
      if (c == '\n') {
        flush();
        ++lines;
      } else if (c != '\r') {
        line += c;
      }
    }
    flush();
    return {widest, lines * fm.height()};
  }

  TFrameInsets FrameInsets(TFormBorderStyle style, bool hasMenu) override {
    TFrameInsets f = WindowFrame(style);
    if (hasMenu) f.Top += MenuBarHeight();
    return f;
  }

  TSize ScreenSize() override {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return {1024, 768};
    return {s->geometry().width(), s->geometry().height()};
  }

  std::unique_ptr<TControlPeer> CreatePeer(TControl& control) override { return CreatePeerFor(control); }

  void WaitForInput(TForm& modal) override {
    if (NoOneThere())
      throw EScriptError("no one is there to answer: a window waits for input on Qt's " +
                         QGuiApplication::platformName().toStdString() +
                         " platform and no script runs; the window is " + DescribeForm(modal));
    ShowPendingWindows();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RethrowPending();
  }

  void UserClick(TControl& control) override {
    ShowPendingWindows();
    QWidget* w = WidgetOf(control);
    if (!w) {
      if (auto* win = dynamic_cast<TWinControl*>(&control); win && win->TabStop() && win->CanFocus()) win->SetFocus();
      return control.Click();
    }
    QPointF at = QRectF(w->rect()).center();
    // A check box or radio button takes clicks on its box and caption only.
    if (auto* cb = qobject_cast<QCheckBox*>(w)) {
      QStyleOptionButton opt;
      opt.initFrom(cb);
      opt.text = cb->text();
      at = QPointF(cb->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, cb).center());
    } else if (auto* rb = qobject_cast<QRadioButton*>(w)) {
      QStyleOptionButton opt;
      opt.initFrom(rb);
      opt.text = rb->text();
      at = QPointF(rb->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, rb).center());
    }
    // Qt gives the focus on a click from the window system only; a sent click does it here.
    if ((w->focusPolicy() & Qt::ClickFocus) && !w->hasFocus()) {
      w->setFocus(Qt::MouseFocusReason);
      RethrowPending();
      if (!WidgetOf(control)) return;
      // An inactive window gets no focus events; the model is told directly then.
      if (auto* win = dynamic_cast<TWinControl*>(&control); win && !win->Focused() && win->CanFocus()) win->SetFocus();
    }
    const QPointF global = w->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    RethrowPending();
    if (!WidgetOf(control)) return;  // the press itself may have closed the window
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
    RethrowPending();
  }

  void UserType(TWinControl& control, const std::string& text) override {
    ShowPendingWindows();
    if (!control.Focused()) control.SetFocus();
    // One key event per character, as a keyboard sends them.
    for (size_t i = 0; i < text.size();) {
      const size_t n = Utf8CharSize(text, i);
      const std::string_view character = std::string_view(text).substr(i, n);
      i += n;
      QWidget* w = WidgetOf(control);
      if (!w) {
        for (char c : character) control.TypeChar(c);
        continue;
      }
      // Typed text is characters, not keys: a blank or a control character is sent without a
      // key code, so that it reaches the control as the character (as on every platform).
      const auto u = static_cast<unsigned char>(character[0]);
      int key = Qt::Key_unknown;
      if (n == 1 && u >= 'a' && u <= 'z')
        key = Qt::Key_A + (u - 'a');
      else if (n == 1 && u > ' ' && u < 0x7F)
        key = u;
      const QString chr = ToQ(character);
      const auto mods = (n == 1 && u >= 'A' && u <= 'Z') ? Qt::ShiftModifier : Qt::NoModifier;
      QKeyEvent press(QEvent::KeyPress, key, mods, chr);
      QCoreApplication::sendEvent(w, &press);
      RethrowPending();
      if (QWidget* still = WidgetOf(control)) {
        QKeyEvent release(QEvent::KeyRelease, key, mods, chr);
        QCoreApplication::sendEvent(still, &release);
      }
    }
  }

  void UserKey(TForm& form, TKey key, TShiftState shift) override {
    ShowPendingWindows();
    QWidget* w = form.ActiveControl() ? WidgetOf(*form.ActiveControl()) : nullptr;
    if (!w) w = WidgetOf(form);
    if (!w) return (void)form.KeyDown(key, shift);
    const bool command = shift.Contains(ssCtrl) || shift.Contains(ssAlt);
    int code = Qt::Key_unknown;
    QString text;
    switch (key) {
      case TKey::Enter:
        code = Qt::Key_Return, text = "\r";
        break;
      case TKey::Escape:
        code = Qt::Key_Escape, text = QString(QChar(27));
        break;
      case TKey::Tab:
        code = shift.Contains(ssShift) ? Qt::Key_Backtab : Qt::Key_Tab, text = "\t";
        break;
      case TKey::Space:
        code = Qt::Key_Space, text = " ";
        break;
      case TKey::Backspace:
        code = Qt::Key_Backspace, text = "\b";
        break;
      case TKey::Up:
        code = Qt::Key_Up;
        break;
      case TKey::Down:
        code = Qt::Key_Down;
        break;
      case TKey::Left:
        code = Qt::Key_Left;
        break;
      case TKey::Right:
        code = Qt::Key_Right;
        break;
      case TKey::Home:
        code = Qt::Key_Home;
        break;
      case TKey::End:
        code = Qt::Key_End;
        break;
      case TKey::Delete:
        code = Qt::Key_Delete;
        break;
      case TKey::Insert:
        code = Qt::Key_Insert;
        break;
      case TKey::PageUp:
        code = Qt::Key_PageUp;
        break;
      case TKey::PageDown:
        code = Qt::Key_PageDown;
        break;
      case TKey::F1:
        code = Qt::Key_F1;
        break;
      default:
        if (IsFunctionKey(key)) code = Qt::Key_F2 + (static_cast<int>(key) - static_cast<int>(TKey::F2));
        if (IsLetterKey(key)) {
          const int i = static_cast<int>(key) - static_cast<int>(TKey::A);
          code = Qt::Key_A + i;
          text = QChar(static_cast<char16_t>((shift.Contains(ssShift) ? 'A' : 'a') + i));
        }
        break;
    }
    if (command) text.clear();  // a command types nothing
    Qt::KeyboardModifiers mods;
    if (shift.Contains(ssShift)) mods |= Qt::ShiftModifier;
    if (shift.Contains(ssCtrl)) mods |= Qt::ControlModifier;
    if (shift.Contains(ssAlt)) mods |= Qt::AltModifier;
    // A command goes through the application's shortcuts first, as one from the keyboard does
    // (a menu item's own shortcut), and reaches the focused widget when none takes it.
    if (command || IsFunctionKey(key)) {
      w->window()->activateWindow();
      if (qt_sendShortcutOverrideEvent(w, 0, code, mods, text, false, 1)) return RethrowPending();
    }
    QPointer<QWidget> target = w;
    QKeyEvent press(QEvent::KeyPress, code, mods, text);
    QCoreApplication::sendEvent(w, &press);
    RethrowPending();
    if (target) {
      QKeyEvent release(QEvent::KeyRelease, code, mods, text);
      QCoreApplication::sendEvent(target, &release);
    }
  }

  void UserClose(TForm& form) override {
    ShowPendingWindows();
    QWidget* w = WidgetOf(form);
    if (!w) return form.CloseBoxClicked();
    w->close();  // a real close request: the peer hands it to the model
    RethrowPending();
  }

  void UserMenu(TForm& form, TMenuItem& item) override {
    ShowPendingWindows();
    auto* peer = dynamic_cast<FormPeer*>(PeerOf(form));
    QAction* action = peer ? peer->ActionOf(&item) : nullptr;
    if (!action) return item.Click();
    action->trigger();
    RethrowPending();
  }

  void UserSelect(TControl& control, const std::string& path) override {
    ShowPendingWindows();
    if (UserSelectInTree(control, path)) return;
    if (!control.SelectItem(path)) throw EScriptError(control.Name() + " has no item \"" + path + "\" to select");
  }

  void Settle() override {
    Pump();
    RethrowPending();
  }

  bool RunCommonDialog(TDesktopDialog& dialog) override {
    if (NoOneThere()) return Platform::RunCommonDialog(dialog);
    return RunQtCommonDialog(dialog);
  }
  bool ThemeIcon(const std::string& name, int size, TIcon& into) override {
    // Without a desktop session Qt searches hicolor only; the system's default theme (which
    // inherits the installed one) has the dialog icons.
    static const bool fallback =
        (QIcon::fallbackThemeName() == "hicolor" ? QIcon::setFallbackThemeName("default") : void(), true);
    (void)fallback;
    QIcon icon = QIcon::fromTheme(ToQ(name));
    if (icon.isNull()) {
      // The style's own pictures where the desktop's theme has none.
      static const std::pair<const char*, QStyle::StandardPixmap> kStandard[] = {
          {"dialog-error", QStyle::SP_MessageBoxCritical},
          {"dialog-warning", QStyle::SP_MessageBoxWarning},
          {"dialog-information", QStyle::SP_MessageBoxInformation},
          {"dialog-question", QStyle::SP_MessageBoxQuestion},
          {"help-about", QStyle::SP_MessageBoxInformation}};
      for (const auto& [n, standard] : kStandard)
        if (name == n) icon = QApplication::style()->standardIcon(standard);
    }
    if (icon.isNull()) return false;
    // On the window's colour: the model's pictures have no alpha channel.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(QApplication::palette().color(QPalette::Window));
    {
      QPainter p(&image);
      icon.paint(&p, QRect(0, 0, size, size));
    }
    into.SetSize(size, size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) into.SetPixel(x, y, image.pixel(x, y) & 0xFFFFFFu);
    return true;
  }
  std::string ClipboardText() override { return FromQ(QGuiApplication::clipboard()->text()); }
  void SetClipboardText(const std::string& text) override { QGuiApplication::clipboard()->setText(ToQ(text)); }
  std::string PrimarySelectionText() override {
    QClipboard* c = QGuiApplication::clipboard();
    return c->supportsSelection() ? FromQ(c->text(QClipboard::Selection)) : Platform::PrimarySelectionText();
  }
  void SetPrimarySelectionText(const std::string& text) override {
    QClipboard* c = QGuiApplication::clipboard();
    if (c->supportsSelection())
      c->setText(ToQ(text), QClipboard::Selection);
    else
      Platform::SetPrimarySelectionText(text);
  }

  void Beep(uint32_t type) override {
    if (Silent()) return;
    const char* id = "bell";
    switch (type) {
      case 0x10:
        id = "dialog-error";
        break;
      case 0x20:
        id = "dialog-question";
        break;
      case 0x30:
        id = "dialog-warning";
        break;
      case 0x40:
        id = "dialog-information";
        break;
      default:
        break;
    }
    // The sound theme may be missing or the sound server down: then the plain bell will do.
    if (!FCanberra && FSound.Load() && FSound.Create(&FCanberra) != 0) FCanberra = nullptr;
    if (FCanberra && FSound.Play(FCanberra, 0, "event.id", id, nullptr) == 0) return;
    QApplication::beep();
  }

  void OpenDocument(const std::string& target) override {
    if (Silent()) return;
    if (!QProcess::startDetached("xdg-open", {ToQ(target)}))
      std::fprintf(stderr, "keldialogs: cannot run xdg-open for %s\n", target.c_str());
  }

  // Qt print support is loaded here, the first time a program prints or asks for printers.
  std::vector<TPrinterInfo> Printers() override { return PrintModule().Printers(); }
  std::unique_ptr<TPrintJob> StartPrintJob(const TPrintJobSettings& settings) override {
    return PrintModule().StartPrintJob(settings);
  }

 private:
  // Word wrap measures word by word: the metrics of each font are made once.
  const QFontMetrics& Metrics(const TFont& font) {
    const auto key = std::make_tuple(font.Name(), font.Height(), font.Style().Bits());
    auto it = FMetrics.find(key);
    if (it == FMetrics.end()) it = FMetrics.emplace(key, QFontMetrics(ToQFont(font))).first;
    return it->second;
  }
  std::map<std::tuple<std::string, int, uint64_t>, QFontMetrics> FMetrics;

  static QWidget* WidgetOf(const TControl& control) {
    QtPeer* p = PeerOf(control);
    return p ? p->Widget() : nullptr;
  }

  TFrameInsets WindowFrame(TFormBorderStyle style) {
    if (style == bsNone) return {};
    if (NoOneThere()) {
      // No window manager draws here; these are the frames the screenshots draw around windows.
      switch (style) {
        case bsSingle:
        case bsDialog:
          return {3, 25, 3, 3};
        case bsSizeable:
        case bsSizeToolWin:
          return {4, 26, 4, 4};
        case bsToolWindow:
          return {3, 19, 3, 3};
        case bsNone:
          break;
      }
      return {};
    }
#ifdef KEL_HAVE_XCB
    if (QGuiApplication::platformName() == "xcb" && !FWmChecked) {
      FWmChecked = true;
      FNoWm = !WindowManagerRuns();
    }
    if (FNoWm) return {};  // undecorated: the window is its client area
#endif
    auto it = FFrames.find(style);
    if (it != FFrames.end()) return it->second;
    return FFrames[style] = MeasureFrame(style);
  }

  // Shows a window of that border style once and reads the frame the window manager gave it.
  static TFrameInsets MeasureFrame(TFormBorderStyle style) {
    QWidget probe(nullptr, style == bsDialog                                   ? Qt::Dialog
                           : (style == bsToolWindow || style == bsSizeToolWin) ? Qt::Tool
                                                                               : Qt::Window);
    probe.setWindowOpacity(0.0);
    probe.setGeometry(0, 0, 120, 80);
    probe.show();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1000 && (!probe.windowHandle() || !probe.windowHandle()->isExposed()))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A window manager has framed the window by the time it is exposed, give or take a moment;
    // without one the margins stay empty, so the wait is short.
    QMargins m = probe.windowHandle() ? probe.windowHandle()->frameMargins() : QMargins();
    const qint64 exposedAt = timer.elapsed();
    while (timer.elapsed() < exposedAt + 100 && m.isNull() && probe.windowHandle()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      m = probe.windowHandle()->frameMargins();
    }
    probe.hide();
    return {m.left(), m.top(), m.right(), m.bottom()};
  }

  // libcanberra is opened on the first sound only: linking it would load it and the codecs it
  // pulls in at every start, a cost most runs never use.
  struct SoundLibrary {
    using CreateFn = int (*)(void**);
    using DestroyFn = int (*)(void*);
    using PlayFn = int (*)(void*, uint32_t, ...);
    CreateFn Create = nullptr;
    DestroyFn Destroy = nullptr;
    PlayFn Play = nullptr;
    bool Tried = false;
    bool Load() {
      if (!Tried) {
        Tried = true;
        if (void* lib = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL)) {
          Create = reinterpret_cast<CreateFn>(dlsym(lib, "ca_context_create"));
          Destroy = reinterpret_cast<DestroyFn>(dlsym(lib, "ca_context_destroy"));
          Play = reinterpret_cast<PlayFn>(dlsym(lib, "ca_context_play"));
          if (!Create || !Destroy || !Play) Create = nullptr;
        }
      }
      return Create != nullptr;
    }
  } FSound;
  void* FCanberra = nullptr;
  std::map<TFormBorderStyle, TFrameInsets> FFrames;
  bool FWmChecked = false, FNoWm = false;
};

}  // namespace

std::unique_ptr<Platform> MakeQtPlatform() { return std::make_unique<QtPlatform>(); }

TQtPeerInfo InspectQtPeer(const TControl& control) {
  TQtPeerInfo info;
  ShowPendingWindows();
  QtPeer* p = PeerOf(control);
  if (!p || !p->Widget()) return info;
  QWidget* w = p->Widget();
  info.Exists = true;
  const QRect r = p->ModelRect();
  info.Bounds = {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
  info.Text = p->ShownText();
  info.Visible = w->isWindow() ? w->isVisible() : !w->isHidden();
  info.Enabled = w->isEnabled();
  info.Focused = w->window()->focusWidget() == w;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) info.Checked = b->isChecked();
  info.Selected = p->ShownSelection();
  return info;
}

void PlaceQtWindow(const TForm& form, TRect client) {
  ShowPendingWindows();
  QtPeer* p = PeerOf(form);
  if (!p || !p->Widget()) throw EInvalidOperation("the window is not on screen through the Qt platform");
  p->Widget()->setGeometry(client.Left, client.Top, client.Width(), client.Height());
  Pump();
  RethrowPending();
}

bool QtDisplayAvailable() {
  if (QApplication::instance()) return !NoOneThere();
  if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return true;
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
#ifdef KEL_HAVE_XCB
  // Kept for the application object, which then needs no second connection.
  if (!HeldConnection()) HeldConnection() = ConnectDisplay();
  return HeldConnection() != nullptr;
#else
  return true;
#endif
}

}  // namespace kel
