// A person's keys and focus changes in Qt, handed to the model.
#include <QKeyEvent>
#include <algorithm>
#include <optional>

#include "host/controls/StdCtrls.h"
#include "platforms/qt/QtInternal.h"

namespace kel::qt {

namespace {

// The model's key for a Qt key; none for keys the model does not handle.
std::optional<TKey> KeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return TKey::Enter;
    case Qt::Key_Escape:
      return TKey::Escape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return TKey::Tab;
    case Qt::Key_Space:
      return TKey::Space;
    case Qt::Key_Backspace:
      return TKey::Backspace;
    case Qt::Key_Up:
      return TKey::Up;
    case Qt::Key_Down:
      return TKey::Down;
    case Qt::Key_Left:
      return TKey::Left;
    case Qt::Key_Right:
      return TKey::Right;
    case Qt::Key_Home:
      return TKey::Home;
    case Qt::Key_End:
      return TKey::End;
    case Qt::Key_Delete:
      return TKey::Delete;
    case Qt::Key_F1:
      return TKey::F1;
    case Qt::Key_PageUp:
      return TKey::PageUp;
    case Qt::Key_PageDown:
      return TKey::PageDown;
    case Qt::Key_Insert:
      return TKey::Insert;
    default:
      if (qtKey >= Qt::Key_F2 && qtKey <= Qt::Key_F12)
        return static_cast<TKey>(static_cast<int>(TKey::F2) + (qtKey - Qt::Key_F2));
      if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return LetterKey(static_cast<char>('a' + (qtKey - Qt::Key_A)));
      return std::nullopt;
  }
}

TShiftState ShiftOf(Qt::KeyboardModifiers mods) {
  TShiftState shift;
  if (mods & Qt::ShiftModifier) shift.Include(ssShift);
  if (mods & Qt::ControlModifier) shift.Include(ssCtrl);
  if (mods & Qt::AltModifier) shift.Include(ssAlt);
  return shift;
}

// The model's key for a Qt key event, when the model handles it as a key and not as typing:
// a letter is a key only with Ctrl or Alt.
std::optional<TKey> ModelKey(QKeyEvent* e) {
  const auto key = KeyOf(e->key());
  if (!key) return std::nullopt;
  if (IsLetterKey(*key) && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return std::nullopt;
  return key;
}

}  // namespace

bool IsRoutedKey(QKeyEvent* e) {
  return ModelKey(e) || (!e->text().isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
}

bool RouteKey(TControl* receiver, QKeyEvent* e) {
  if (!receiver) return false;
  TForm* form = receiver->ParentForm();
  if (!form || !form->IsShown()) return false;
  // Keys with their modifiers go to the model (the menu bar's accelerators came as shortcuts
  // before this): the focused control, then the window's shortcuts, then the window's keys.
  const bool edit = dynamic_cast<TEdit*>(receiver) != nullptr;
  if (const auto key = ModelKey(e)) {
    TShiftState shift = ShiftOf(e->modifiers());
    if (e->key() == Qt::Key_Backtab) shift.Include(ssShift);
    bool taken = true;
    Guarded([&] { taken = form->KeyDown(*key, shift); });
    // A command nobody took: the widget's own (a list's Alt+Down), but nothing that would change
    // an edit's text behind the model.
    return taken || edit;
  }
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return edit;
  const std::string text = FromQ(e->text());
  if (text.empty()) return false;
  auto* target = dynamic_cast<TWinControl*>(receiver);
  if (!target || target == form) target = form->ActiveControl() ? form->ActiveControl() : form;
  Guarded([&] {
    for (char c : text) target->TypeChar(c);
  });
  return true;
}

void FocusFromQt(TControl* control, Qt::FocusReason reason) {
  // Only a person's action moves the model's focus; Qt's own choices (window activation,
  // popups) follow the model instead.
  if (reason != Qt::MouseFocusReason && reason != Qt::ShortcutFocusReason) return;
  auto* w = dynamic_cast<TWinControl*>(control);
  if (!w || dynamic_cast<TForm*>(w) || w->Focused() || !w->CanFocus()) return;
  Guarded([w] { w->SetFocus(); });
}

}  // namespace kel::qt
