#include "host/controls/StdCtrls.h"

#include <algorithm>

#include "host/base/SysUtils.h"
#include "host/base/Utf8.h"
#include "host/text/Graphemes.h"

namespace kel {

KEL_DEFINE_CLASS(TLabel, TGraphicControl,
                 Property("Alignment", &TLabel::Alignment, &TLabel::SetAlignment).Default(taLeftJustify),
                 Property("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).Default(true),
                 Property("Layout", &TLabel::Layout, &TLabel::SetLayout).Default(tlTop),
                 Property("Transparent", &TLabel::Transparent, &TLabel::SetTransparent).Default(false),
                 Property("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).Default(false))

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 65, 17); }

void TLabel::SetFocusControl(TWinControl* v) {
  if (v == FFocusControl) return;
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = v;
  if (v) v->FreeNotification(this);
  Changed(TAspect::Hint);  // what a screen reader is told of the label and the control
}

void TLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TLabel::SetAutoSize(bool v) {
  FAutoSize = v;
  AdjustSize();
}
void TLabel::SetWordWrap(bool v) {
  FWordWrap = v;
  Changed(TAspect::Style);
  AdjustSize();
}
void TLabel::SetTextMargin(int v) {
  FTextMargin = v;
  Changed(TAspect::Style);
  AdjustSize();
}
void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustSize();
}

std::vector<std::string> TLabel::Lines() const {
  const std::string text = StripAccelerator(Caption());
  std::vector<std::string> lines;
  size_t start = 0;
  // Hard breaks first, then (with word wrap) breaks at blanks to fit Width.
  while (true) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (!FWordWrap) {
      lines.push_back(para);
    } else {
      std::string line;
      size_t i = 0;
      while (i <= para.size()) {
        size_t sp = para.find(' ', i);
        std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && TextExtent(candidate).cx > Width() - 2 * FTextMargin) {
          lines.push_back(line);
          line = word;
        } else {
          line = candidate;
        }
        if (sp == std::string::npos) break;
        i = sp + 1;
      }
      lines.push_back(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

void TLabel::AdjustSize() {
  if (!FAutoSize) return;
  const auto lines = Lines();
  const int lineHeight = TextExtent("W").cy;
  int width = 0;
  for (auto& l : lines) width = std::max(width, TextExtent(l).cx);
  const int height = lineHeight * static_cast<int>(std::max<size_t>(lines.size(), 1));
  // A word-wrapped label keeps its width and grows downwards.
  SetBounds(Left(), Top(), FWordWrap ? Width() : width + 2 * FTextMargin, height);
}

KEL_DEFINE_CLASS(TEdit, TWinControl, Property("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength).Default(0),
                 Property("PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar).Default(0),
                 Property("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly).Default(false),
                 Property("Text", &TEdit::Text, &TEdit::SetText),
                 Property("OnChange", &TEdit::OnChange, &TEdit::SetOnChange))

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
}

namespace {
// Makes room for `extra` more bytes without leaving a copy of the text in freed memory.
void Reserve(std::string& s, size_t extra) {
  if (s.size() + extra <= s.capacity()) return;
  std::string bigger;
  bigger.reserve(std::max(2 * s.capacity(), s.size() + extra));
  bigger.assign(s);
  WipeSecret(s);
  s.swap(bigger);
}

// The number of characters of `s`, counted no further than `limit` (a cost bound by the limit).
int CountUpTo(std::string_view s, int limit) {
  int n = 0;
  for (size_t i = 0; i < s.size() && n < limit; i += Utf8CharSize(s, i)) ++n;
  return n;
}

// Whether byte `c` at `pos` continues a multi-byte sequence begun before it.
bool Completes(std::string_view s, size_t pos, char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80 && Utf8Missing(s.substr(0, pos)) > 0;
}
}  // namespace

TEdit::~TEdit() { WipeSecret(FText); }

void TEdit::SetText(const std::string& v) {
  if (v == FText) return;
  if (v.size() > FText.capacity()) Reserve(FText, v.size() - FText.size());
  // Overwritten in place: the old text goes with the new one's writing and the wipe of the rest.
  const size_t old = FText.size();
  FText.assign(v);
  if (old > v.size()) {
    volatile char* p = FText.data();
    for (size_t i = v.size() + 1; i <= old; ++i) p[i] = 0;
  }
  FCaret = FAnchor = FText.size();
  ForgetHistory();
  TextEdited();
}

void TEdit::TextEdited() {
  ++FEditCount;
  Changed(TAspect::Text);
  if (FOnChange) FOnChange(this);
}

int TEdit::SelStart() const {
  return static_cast<int>(Utf8Length(std::string_view(FText).substr(0, std::min(FCaret, FAnchor))));
}

int TEdit::SelLength() const {
  const auto [from, to] = std::minmax(FCaret, FAnchor);
  return static_cast<int>(Utf8Length(std::string_view(FText).substr(from, to - from)));
}

namespace {
// The byte offset `n` characters after (or before, when negative) `from`, clamped to the text.
size_t CharsFrom(std::string_view s, size_t from, int n) {
  for (; n > 0 && from < s.size(); --n) from += Utf8CharSize(s, from);
  for (; n < 0 && from > 0; ++n) from = Utf8PreviousChar(s, from);
  return from;
}
}  // namespace

void TEdit::SetSelStart(int v) { MoveCaret(CharsFrom(FText, 0, std::max(v, 0))); }

void TEdit::SetSelLength(int v) {
  const size_t start = std::min(FCaret, FAnchor);
  const size_t caret = CharsFrom(FText, start, v);
  if (start == FAnchor && caret == FCaret) return;
  FAnchor = start;
  FCaret = caret;
  Changed(TAspect::Selection);
}

void TEdit::SelectAll() {
  if (FAnchor == 0 && FCaret == FText.size()) return;
  FAnchor = 0;
  FCaret = FText.size();
  Changed(TAspect::Selection);
}

void TEdit::MoveCaret(size_t at) {
  FTypingRun = false;
  if (at == FCaret && at == FAnchor) return;
  FCaret = FAnchor = at;
  Changed(TAspect::Selection);
}

std::string TEdit::DisplayText() const { return FPasswordChar ? std::string(Utf8Length(FText), FPasswordChar) : FText; }

void TEdit::Record(size_t at, size_t removed, std::string_view inserted) {
  if (Secret()) return ForgetHistory();
  FRedo.clear();
  if (FTypingRun && removed == 0 && !FUndo.empty() && FUndo.back().At + FUndo.back().Inserted.size() == at) {
    FUndo.back().Inserted += inserted;
    return;
  }
  FUndo.push_back({at, FText.substr(at, removed), std::string(inserted), FCaret, FAnchor});
}

void TEdit::ForgetHistory() {
  FUndo.clear();
  FRedo.clear();
  FTypingRun = false;
}

void TEdit::Replace(size_t at, size_t count, const std::string& bytes) {
  Reserve(FText, bytes.size());
  FText.replace(at, count, bytes);
}

void TEdit::Undo() {
  if (FReadOnly || FUndo.empty()) return;
  TEditStep step = std::move(FUndo.back());
  FUndo.pop_back();
  Replace(step.At, step.Inserted.size(), step.Removed);
  FCaret = step.CaretBefore;
  FAnchor = step.AnchorBefore;
  FRedo.push_back(std::move(step));
  FTypingRun = false;
  TextEdited();
}

void TEdit::Redo() {
  if (FReadOnly || FRedo.empty()) return;
  TEditStep step = std::move(FRedo.back());
  FRedo.pop_back();
  Replace(step.At, step.Removed.size(), step.Inserted);
  FCaret = FAnchor = step.At + step.Inserted.size();
  FUndo.push_back(std::move(step));
  FTypingRun = false;
  TextEdited();
}

void TEdit::Insert(char c) {
  Record(FCaret, 0, std::string_view(&c, 1));
  FTypingRun = true;
  Reserve(FText, 1);
  FText.insert(FText.begin() + static_cast<std::ptrdiff_t>(FCaret), c);
  FAnchor = ++FCaret;
  TextEdited();
}

void TEdit::Erase(size_t from, size_t to) {
  Record(from, to - from, {});
  FTypingRun = false;
  const size_t old = FText.size();
  FText.erase(from, to - from);
  // The bytes moved down leave their old copies behind the end of the text.
  volatile char* p = FText.data();
  for (size_t i = FText.size() + 1; i <= old; ++i) p[i] = 0;
  FCaret = FAnchor = from;
}

bool TEdit::EraseSelection() {
  if (FCaret == FAnchor) return false;
  const auto [from, to] = std::minmax(FCaret, FAnchor);
  Erase(from, to);
  return true;
}

void TEdit::HandleChar(char Key) {
  if (FReadOnly) return;
  if (Key == 8) {
    if (EraseSelection()) {
      TextEdited();
    } else if (FCaret > 0) {
      Erase(PreviousGraphemeBoundary(FText, FCaret), FCaret);
      TextEdited();
    }
  } else if (static_cast<unsigned char>(Key) >= 32) {  // control characters are not text
    // A selection goes first: what is typed replaces it.
    const bool erased = EraseSelection();
    if (erased) FTypingRun = true;  // what is typed next belongs to the same step
    // MaxLength counts characters: the bytes that complete the character before the caret
    // still go in.
    if (!Completes(FText, FCaret, Key) && Full()) {
      if (erased) TextEdited();
      return;
    }
    Insert(Key);
  }
}

bool TEdit::Full() const { return FMaxLength > 0 && CountUpTo(FText, FMaxLength) >= FMaxLength; }

bool TEdit::HandleKey(TKey key, TShiftState shift) {
  if (shift.Contains(ssAlt)) return false;
  FTypingRun = false;  // any key but a typed one ends a run of typing
  const bool ctrl = shift.Contains(ssCtrl), extend = shift.Contains(ssShift);
  // A secret shows no words: word-wise keys go to its ends.
  const auto wordAfter = [&](size_t at) { return Secret() ? FText.size() : NextWordStart(FText, at); };
  const auto wordBefore = [&](size_t at) { return Secret() ? 0 : PreviousWordStart(FText, at); };
  size_t at = FCaret;
  switch (key) {
    case TKey::Left:
      // Without Shift, a selection collapses to its start.
      if (FAnchor != FCaret && !extend)
        at = std::min(FAnchor, FCaret);
      else if (ctrl)
        at = wordBefore(at);
      else
        at = PreviousGraphemeBoundary(FText, at);
      break;
    case TKey::Right:
      if (FAnchor != FCaret && !extend)
        at = std::max(FAnchor, FCaret);
      else if (ctrl)
        at = wordAfter(at);
      else
        at = NextGraphemeBoundary(FText, at);
      break;
    case TKey::Home:
      at = 0;
      break;
    case TKey::End:
      at = FText.size();
      break;
    case TKey::Delete:
      if (extend && !ctrl) return CutToClipboard(), true;
      [[fallthrough]];
    case TKey::Backspace:
      if (key == TKey::Backspace && !ctrl) return false;  // a typed #8: HandleChar
      if (FReadOnly) return true;
      if (!EraseSelection()) {
        const bool forward = key == TKey::Delete;
        const size_t other = ctrl      ? (forward ? wordAfter(at) : wordBefore(at))
                             : forward ? NextGraphemeBoundary(FText, at)
                                       : at;
        if (other == at) return true;
        Erase(std::min(at, other), std::max(at, other));
      }
      TextEdited();
      return true;
    case TKey::Insert:
      if (extend && !ctrl) return PasteFromClipboard(), true;
      if (ctrl && !extend) return CopyToClipboard(), true;
      return false;
    case TKey::Z:
    case TKey::Y:
      // Nothing to undo or redo: the key is the window's (a designer's own undo).
      if (!ctrl || (key == TKey::Y && extend)) return false;
      if (key == TKey::Z && !extend) return CanUndo() && !FReadOnly ? (Undo(), true) : false;
      return CanRedo() && !FReadOnly ? (Redo(), true) : false;
    case TKey::A:
    case TKey::C:
    case TKey::X:
    case TKey::V:
      if (!ctrl || extend) return false;
      if (key == TKey::A) SelectAll();
      if (key == TKey::C) CopyToClipboard();
      if (key == TKey::X) CutToClipboard();
      if (key == TKey::V) PasteFromClipboard();
      return true;
    default:
      return false;
  }
  if (extend) {
    if (at != FCaret) {
      FCaret = at;
      Changed(TAspect::Selection);
    }
  } else {
    MoveCaret(at);
  }
  return true;
}

std::string TEdit::SelText() const {
  const auto [from, to] = std::minmax(FCaret, FAnchor);
  return FText.substr(from, to - from);
}

void TEdit::CopyToClipboard() const {
  // A secret never leaves the edit, not even to the clipboard.
  if (Secret() || FCaret == FAnchor) return;
  CurrentPlatform().SetClipboardText(SelText());
}

void TEdit::CutToClipboard() {
  if (Secret() || FReadOnly || FCaret == FAnchor) return;
  CopyToClipboard();
  EraseSelection();
  TextEdited();
}

void TEdit::PasteFromClipboard() {
  // Pasting is typing: each character goes through the edit's own rules (MaxLength, what a
  // one-line edit takes, a memo's line breaks).
  // A paste is a step of its own, joined neither to the typing before it nor to what follows.
  PasteText(CurrentPlatform().ClipboardText());
}

void TEdit::PasteText(const std::string& text) {
  if (FReadOnly) return;
  FTypingRun = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    PasteChar(text[i] == '\n' ? '\r' : text[i]);
  }
  FTypingRun = false;
}

void TEdit::PasteChar(char c) {
  if (static_cast<unsigned char>(c) >= 32) HandleChar(c);
}

KEL_DEFINE_CLASS(TButton, TWinControl, Property("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false),
                 Property("Default", &TButton::Default, &TButton::SetDefault).Default(false),
                 Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0))

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
}

void TButton::Click() {
  if (TForm* form = ParentForm(); form && FModalResult != mrNone) form->SetModalResult(FModalResult);
  TWinControl::Click();
}

KEL_DEFINE_CLASS(TCheckBox, TWinControl,
                 Property("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment).Default(taRightJustify),
                 Property("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).Default(false),
                 Property("State", &TCheckBox::State, &TCheckBox::SetState).Default(cbUnchecked))

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }

void TCheckBox::SetState(TCheckBoxState v) {
  if (v == FState) return;
  FState = v;
  Changed(TAspect::State);
  TWinControl::Click();
}

void TCheckBox::Click() { SetChecked(!Checked()); }

void TEdit::SelectWordAt(size_t offset) {
  if (Secret()) return SelectAll();
  offset = std::min(offset, FText.size());
  while (offset > 0 && offset < FText.size() && (static_cast<unsigned char>(FText[offset]) & 0xC0) == 0x80) --offset;
  const auto [first, last] = WordAround(FText, offset);
  FTypingRun = false;
  if (FAnchor == first && FCaret == last) return;
  FAnchor = first;
  FCaret = last;
  Changed(TAspect::Selection);
}

void TEdit::PastePrimaryAt(size_t offset) {
  if (FReadOnly) return;
  offset = std::min(offset, FText.size());
  while (offset > 0 && offset < FText.size() && (static_cast<unsigned char>(FText[offset]) & 0xC0) == 0x80) --offset;
  MoveCaret(offset);
  PasteText(CurrentPlatform().PrimarySelectionText());
}

void TEdit::SelectionToPrimary() const {
  // A secret never leaves the edit, not even to the selection a middle click pastes.
  if (Secret() || FCaret == FAnchor) return;
  CurrentPlatform().SetPrimarySelectionText(SelText());
}

}  // namespace kel
