// A person's keys and focus changes in Qt, handed to the model.
#include <QClipboard>
#include <QGuiApplication>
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
    default:
      return std::nullopt;
  }
}

// Shift+Tab: the model moves forward only, so step back through its tab list here.
void FocusPrevious(TForm& form) {
  const auto list = form.TabStops();
  if (list.empty()) return;
  auto it = std::find(list.begin(), list.end(), form.ActiveControl());
  form.SetActiveControl(it == list.end() || it == list.begin() ? list.back() : *(it - 1));
}

}  // namespace

bool IsRoutedKey(QKeyEvent* e) {
  return KeyOf(e->key()) || (!e->text().isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
}

bool RouteKey(TControl* receiver, QKeyEvent* e) {
  if (!receiver) return false;
  TForm* form = receiver->ParentForm();
  if (!form || !form->IsShown()) return false;
  const auto mods = e->modifiers();
  auto* edit = dynamic_cast<TEdit*>(receiver);
  // Accelerators come as shortcuts before this; an edit must not insert what is left.
  if (mods & Qt::AltModifier) return edit != nullptr;
  if (mods & Qt::ControlModifier) {
    if (edit && e->key() == Qt::Key_V) {
      // Pasting is typing: each character goes through the model's key handling.
      const std::string text = FromQ(QGuiApplication::clipboard()->text());
      Guarded([&] {
        for (char c : text)
          if (static_cast<unsigned char>(c) >= 32) edit->TypeChar(c);
      });
      return true;
    }
    if (edit && (e->key() == Qt::Key_C || e->key() == Qt::Key_A)) return false;  // copy and select: harmless
    return edit != nullptr;  // nothing else may change an edit's text behind the model
  }
  if (const auto key = KeyOf(e->key())) {
    if (e->key() == Qt::Key_Backtab || (e->key() == Qt::Key_Tab && (mods & Qt::ShiftModifier)))
      Guarded([&] { FocusPrevious(*form); });
    else
      Guarded([&] { form->KeyDown(*key); });
    return true;
  }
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
