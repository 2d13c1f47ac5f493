// A person's Alt+letter on a window: the key goes through Qt's shortcut handling first, as a
// key from the window system does, so the menu bar's accelerators see it.
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

#include "platforms/qt/QtInternal.h"
#include "platforms/qt/QtPlatform.h"

// Exported by Qt Gui for its test library: offers a key to the shortcut map of the application.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace kel {

using namespace kel::qt;

std::string QtMenuOpenedByAlt(const TForm& form, char letter) {
  ShowPendingWindows();
  Pump();
  QtPeer* peer = PeerOf(form);
  if (!peer || !peer->Widget()) throw EInvalidOperation("the window is not on screen through the Qt platform");
  QWidget* window = peer->Widget()->window();
  window->activateWindow();
  Pump();
  QWidget* target = window->focusWidget() ? window->focusWidget() : window;
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  const int key = Qt::Key_A + (lower - 'a');
  const QString text(QChar(static_cast<char16_t>(lower)));
  if (!qt_sendShortcutOverrideEvent(target, 0, key, Qt::AltModifier, text, false, 1)) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier, text);
    QCoreApplication::sendEvent(target, &press);
  }
  Pump();
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  const std::string title = menu ? FromQ(menu->title()) : std::string();
  if (menu) menu->close();
  Pump();
  return title;
}

bool QtPressShortcut(const TForm& form, const std::string& keys) {
  ShowPendingWindows();
  Pump();
  QtPeer* peer = PeerOf(form);
  if (!peer || !peer->Widget()) throw EInvalidOperation("the window is not on screen through the Qt platform");
  const QKeySequence sequence(ToQ(keys), QKeySequence::PortableText);
  if (sequence.isEmpty()) throw EInvalidOperation("no keys in " + keys);
  QWidget* window = peer->Widget()->window();
  window->activateWindow();
  Pump();
  QWidget* target = window->focusWidget() ? window->focusWidget() : window;
  const QKeyCombination combo = sequence[0];
  const bool taken =
      qt_sendShortcutOverrideEvent(target, 0, combo.key(), combo.keyboardModifiers(), QString(), false, 1);
  Pump();
  return taken;
}

}  // namespace kel
