/*
 * Implements a multi-line editor whose text lives in a TTextBuffer and is addressed by byte
 * offsets, with the selection running between FAnchor and FCaret in either order. TEditorLines
 * shows the buffer as a list of lines and sends its changes back through the editor, so the caret
 * is clamped and OnChange fires. Caret moves find character, cluster, column and word limits by
 * reading bounded windows of the buffer rather than whole lines. Changes a person makes go through
 * ReplaceSelection, StepHistory or ReplaceAllText, which ask CanEdit first and then call
 * TextChanged and Edited.
 */
#include "host/controls/RichEdit.h"

#include <algorithm>

#include "host/base/Exceptions.h"
#include "host/base/Utf8.h"
#include "host/text/Graphemes.h"

namespace kel {

int64_t TEditorLines::Count() const {
  const TTextBuffer& b = FEditor.FBuffer;
  // A final line break ends the last line; it does not start another one.
  if (b.Size() == 0) return 0;
  // The empty case returns before At(Size() - 1) would be asked for a byte that does not exist.
  return static_cast<int64_t>(b.LineCount()) - (b.At(b.Size() - 1) == '\n' ? 1 : 0);
}

std::string TEditorLines::Strings(int64_t Index) const {
  // The index is signed, so a negative one is refused here before the cast to uint64_t.
  if (Index < 0 || Index >= Count()) throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FEditor.FBuffer.Line(static_cast<uint64_t>(Index));
}

void TEditorLines::Add(const std::string& S) {
  TTextBuffer& b = FEditor.FBuffer;
  std::string bytes;
  // A text not ending in '\n' first gets a break, so S starts a line of its own; S and its break
  // then go in with one Insert.
  if (b.Size() > 0 && b.At(b.Size() - 1) != '\n') bytes += b.LineBreak();
  bytes += S;
  bytes += b.LineBreak();
  b.Insert(b.Size(), bytes);
  FEditor.TextChanged();
}

void TEditorLines::Clear() { FEditor.Clear(); }
std::string TEditorLines::Text() const { return FEditor.FBuffer.Text(); }
void TEditorLines::SetText(const std::string& S) { FEditor.SetText(S); }

void TEditorLines::LoadFromFile(const std::string& FileName) {
  FEditor.FBuffer.LoadFromFile(FileName);
  // Loading goes straight to the buffer, so the caret, anchor and wanted column are reset here and
  // the loaded text counts as unmodified.
  FEditor.FAnchor = FEditor.FCaret = FEditor.FWantedColumn = 0;
  FEditor.FModified = false;
  FEditor.TextChanged();
}

void TEditorLines::SaveToFile(const std::string& FileName) const { FEditor.FBuffer.SaveToFile(FileName); }

// The Default values match the fields' initial values in TRichEdit; Text and OnChange have none.
KEL_DEFINE_CLASS(TRichEdit, TWinControl,
                 Property("HideScrollBars", &TRichEdit::HideScrollBars, &TRichEdit::SetHideScrollBars).Default(true),
                 Property("HideSelection", &TRichEdit::HideSelection, &TRichEdit::SetHideSelection).Default(true),
                 Property("PlainText", &TRichEdit::PlainText, &TRichEdit::SetPlainText).Default(false),
                 Property("ReadOnly", &TRichEdit::ReadOnly, &TRichEdit::SetReadOnly).Default(false),
                 Property("ScrollBars", &TRichEdit::ScrollBars, &TRichEdit::SetScrollBars).Default(ssNone),
                 Property("WantReturns", &TRichEdit::WantReturns, &TRichEdit::SetWantReturns).Default(true),
                 Property("WantTabs", &TRichEdit::WantTabs, &TRichEdit::SetWantTabs).Default(false),
                 Property("WordWrap", &TRichEdit::WordWrap, &TRichEdit::SetWordWrap).Default(false),
                 Property("Text", &TRichEdit::Text, &TRichEdit::SetText),
                 Property("OnChange", &TRichEdit::OnChange, &TRichEdit::SetOnChange))

TRichEdit::TRichEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 185, 89);
  SetColor(clWindow);
  SetParentColor(false);
}

TRichEdit::~TRichEdit() = default;

void TRichEdit::TextChanged() {
  // A shrinking change can leave either past the end; clamping keeps SelStart and SelLength inside
  // the buffer.
  FAnchor = std::min(FAnchor, FBuffer.Size());
  FCaret = std::min(FCaret, FBuffer.Size());
  Changed(TAspect::Text);
  if (FOnChange) FOnChange(this);
}

void TRichEdit::SetText(const std::string& v) {
  FBuffer.SetText(v);
  // FWantedColumn is 0 rather than kCaretColumn because the caret at offset 0 is in column 0
  // anyway.
  FAnchor = FCaret = FWantedColumn = 0;
  TextChanged();
}

void TRichEdit::AdoptText(std::string&& bytes) {
  FBuffer.AdoptText(std::move(bytes));
  // Unlike SetText, the caret goes to the end; kCaretColumn makes the next Up or Down count its
  // column.
  FAnchor = FCaret = FBuffer.Size();
  FWantedColumn = kCaretColumn;
  TextChanged();
}

void TRichEdit::AdoptText(std::shared_ptr<const std::string> bytes) {
  FBuffer.AdoptText(std::move(bytes));
  FAnchor = FCaret = FBuffer.Size();
  FWantedColumn = kCaretColumn;
  TextChanged();
}

void TRichEdit::Clear() {
  FBuffer.Clear();
  FAnchor = FCaret = FWantedColumn = 0;
  // Unlike SetText, Clear also resets Modified.
  FModified = false;
  TextChanged();
}

uint64_t TRichEdit::Boundary(uint64_t offset) const {
  offset = std::min(offset, FBuffer.Size());
  // A character is at most four bytes: look back that far for the one that covers `offset`.
  const uint64_t from = offset >= 3 ? offset - 3 : 0;
  // Four bytes past offset are read too, so the length of a character starting just before offset
  // can be taken from the string.
  const std::string around = FBuffer.Text(from, offset - from + 4);
  size_t i = 0;
  // With an ASCII byte at 9 and a four-byte character at 10 to 13, offset 12 gives from 9: the
  // byte at 9 ends at 10, the character at 10 ends at 14 > 12, so 10 is returned. An offset
  // already on a character start comes back unchanged.
  while (from + i < offset) {
    const size_t n = Utf8CharLength(around, i);
    if (from + i + n > offset) return from + i;
    i += n;
  }
  return offset;
}

namespace {
// A grapheme cluster is looked for this far around the caret: longer ones (thousands of marks
// on one letter) are stepped through a part at a time.
constexpr uint64_t kClusterWindow = 1024;
}  // namespace

uint64_t TRichEdit::CharBefore(uint64_t offset) const {
  offset = std::min(offset, FBuffer.Size());
  if (offset == 0) return 0;
  // For offset 5000 the window is bytes 3976 to 4999; a cluster starting before 3976 is reported
  // from inside the window, so Left crosses it in several steps.
  const uint64_t from = offset > kClusterWindow ? offset - kClusterWindow : 0;
  const std::string around = FBuffer.Text(from, offset - from);
  // A line break of two bytes is one cluster; a window cut inside a character keeps it whole.
  return Boundary(from + PreviousGraphemeBoundary(around, around.size()));
}

uint64_t TRichEdit::CharAfter(uint64_t offset) const {
  if (offset >= FBuffer.Size()) return FBuffer.Size();
  const std::string around = FBuffer.Text(offset, kClusterWindow);
  const uint64_t to = offset + NextGraphemeBoundary(around, 0);
  // A boundary inside the window is used as it is; one reaching the window's end is pulled back to
  // a character start, and the max guarantees at least one whole character of progress.
  return to < offset + around.size() ? to : std::max(Boundary(to), offset + Utf8CharLength(around, 0));
}

uint64_t TRichEdit::ClusterStart(uint64_t offset) const {
  offset = Boundary(offset);
  if (offset == 0 || offset >= FBuffer.Size()) return offset;
  // CharAfter finds the end of the cluster holding offset and CharBefore steps back to its start;
  // the loop steps further while windowing leaves the result past offset.
  uint64_t start = CharBefore(CharAfter(offset));
  while (start > offset) start = CharBefore(start);
  return start;
}

namespace {
// Lines are read a slice at a time: a line of a gigabyte is never copied whole.
constexpr uint64_t kColumnSlice = 1 << 16;
}  // namespace

uint64_t TRichEdit::ColumnOf(uint64_t offset) const {
  // Counts UTF-8 characters, not clusters, in 64 KiB slices: offset 70000 on an ASCII line reads
  // 65536 then 4464 bytes, giving column 70000.
  uint64_t pos = FBuffer.LineStart(FBuffer.LineOf(offset)), column = 0;
  while (pos < offset) {
    const uint64_t take = std::min(offset - pos, kColumnSlice);
    // A character cut by the slice's end is read whole (the text stops at `offset`).
    const std::string part = FBuffer.Text(pos, std::min(take + 3, offset - pos));
    size_t i = 0;
    for (; i < take; i += Utf8CharLength(part, i)) ++column;
    // i can pass take by up to three bytes; pos moves by i, so the next slice starts on a
    // character.
    pos += i;
  }
  return column;
}

// Stops at LineEnd, so column 10 on a three-character line gives that line's LineEnd.
uint64_t TRichEdit::OffsetAtColumn(uint64_t line, uint64_t column) const {
  const uint64_t end = FBuffer.LineEnd(line);
  uint64_t pos = FBuffer.LineStart(line);
  while (column > 0 && pos < end) {
    const uint64_t take = std::min(end - pos, kColumnSlice);
    const std::string part = FBuffer.Text(pos, std::min(take + 3, end - pos));
    size_t i = 0;
    for (; i < take && column > 0; --column) i += Utf8CharLength(part, i);
    pos += i;
  }
  return pos;
}

// CloseStep ends the buffer's current step, so typing after any caret change is a new undo step;
// Boundary keeps the caret on a character start.
void TRichEdit::SetCaret(uint64_t offset, bool extend) {
  FBuffer.CloseStep();
  FCaret = Boundary(offset);
  if (!extend) FAnchor = FCaret;
  FWantedColumn = kCaretColumn;
  Changed(TAspect::Selection);
}

void TRichEdit::SetSelStart(uint64_t v) { SetCaret(v, false); }

void TRichEdit::SetSelLength(uint64_t v) {
  // The anchor goes to the selection's start and the caret v bytes on, clamped and pulled back to
  // a character start, so a leftward selection comes out rightward.
  FAnchor = SelStart();
  FCaret = Boundary(std::min(FAnchor + v, FBuffer.Size()));
  Changed(TAspect::Selection);
}

void TRichEdit::MoveCaret(TCaretMove move, bool extend) {
  // Typing after a move is a new step, even where the caret comes back to.
  FBuffer.CloseStep();
  const uint64_t line = FBuffer.LineOf(FCaret);
  uint64_t to = FCaret;
  switch (move) {
    case TCaretMove::CharLeft:
      // Without Shift, a selection collapses to its start rather than moving on.
      to = !extend && SelLength() ? SelStart() : CharBefore(FCaret);
      break;
    case TCaretMove::CharRight:
      to = !extend && SelLength() ? SelStart() + SelLength() : CharAfter(FCaret);
      break;
    case TCaretMove::LineUp:
    case TCaretMove::LineDown: {
      // Up and Down keep the column across short lines: from column 20 onto a five-character line
      // the caret stops at its end, and the next Down returns to column 20 where the line is long
      // enough.
      const uint64_t column = FWantedColumn == kCaretColumn ? ColumnOf(FCaret) : FWantedColumn;
      // Up on the first line goes to 0, Down on the last to the text's end; ClusterStart keeps the
      // caret off the inside of a cluster.
      if (move == TCaretMove::LineUp)
        to = line == 0 ? 0 : ClusterStart(OffsetAtColumn(line - 1, column));
      else
        to = line + 1 >= FBuffer.LineCount() ? FBuffer.Size() : ClusterStart(OffsetAtColumn(line + 1, column));
      FCaret = to;
      if (!extend) FAnchor = to;
      FWantedColumn = column;
      // Returns without SetCaret, which would reset FWantedColumn to kCaretColumn.
      return Changed(TAspect::Selection);
    }
    case TCaretMove::LineHome:
      to = FBuffer.LineStart(line);
      break;
    case TCaretMove::LineEnd:
      to = FBuffer.LineEnd(line);
      break;
    case TCaretMove::TextHome:
      to = 0;
      break;
    case TCaretMove::TextEnd:
      to = FBuffer.Size();
      break;
  }
  SetCaret(to, extend);
}

std::string TRichEdit::SelText() const { return FBuffer.Text(SelStart(), SelLength()); }

void TRichEdit::SetSelText(const std::string& text) { ReplaceSelection(text, TTextBuffer::TEditKind::Other); }

void TRichEdit::ReplaceSelection(const std::string& text, TTextBuffer::TEditKind kind) {
  // An empty insert over an empty selection makes no step and fires nothing, and CanEdit is asked
  // only for a real change.
  if (text.empty() && SelLength() == 0) return;
  if (!CanEdit()) return;
  const uint64_t at = SelStart();
  // Typed characters and tabs pass Typing here; SetSelText passes Other.
  FBuffer.Replace(at, SelLength(), text, kind);
  FAnchor = FCaret = at + text.size();
  FWantedColumn = kCaretColumn;
  FModified = true;
  // TextChanged runs before Edited, so Edited comes after OnChange.
  TextChanged();
  Edited();
}

bool TRichEdit::Undo() { return StepHistory(false); }

bool TRichEdit::Redo() { return StepHistory(true); }

bool TRichEdit::StepHistory(bool redo) {
  TTextBuffer::TRange changed;
  // CanUndo or CanRedo is checked before CanEdit, so CanEdit is asked only when a step exists.
  if (!(redo ? FBuffer.CanRedo() : FBuffer.CanUndo()) || !CanEdit() ||
      !(redo ? FBuffer.Redo(&changed) : FBuffer.Undo(&changed)))
    return false;
  FAnchor = FCaret = changed.At + changed.Length;
  FWantedColumn = kCaretColumn;
  FModified = true;
  TextChanged();
  Edited();
  return true;
}

bool TRichEdit::FindText(const std::string& what, bool forward, TTextBuffer::TSearch how) {
  uint64_t at = 0;
  // Forward starts at the selection's end so the selected match is not found again; on failure the
  // selection and the open step are left alone.
  if (!FBuffer.Find(what, forward ? SelStart() + SelLength() : SelStart(), forward, how, at)) return false;
  FBuffer.CloseStep();
  FAnchor = at;
  FCaret = at + what.size();
  FWantedColumn = kCaretColumn;
  Changed(TAspect::Selection);
  return true;
}

bool TRichEdit::ReplaceText(const std::string& what, const std::string& with, TTextBuffer::TSearch how) {
  uint64_t at = 0;
  // Only an exact match is replaced: selecting "foo" at 10 and replacing it by "ba" leaves the
  // caret at 12, where FindText looks next.
  if (SelLength() == what.size() && FBuffer.Find(what, SelStart(), true, how, at) && at == SelStart()) SetSelText(with);
  return FindText(what, true, how);
}

uint64_t TRichEdit::ReplaceAllText(const std::string& what, const std::string& with, TTextBuffer::TSearch how) {
  uint64_t at = 0;
  // With no match nothing changes: no OnChange, no Edited, Modified as it was.
  if (!FBuffer.Find(what, 0, true, how, at) || !CanEdit()) return 0;
  const uint64_t count = FBuffer.ReplaceAll(what, with, how);
  FAnchor = FCaret = 0;
  FWantedColumn = kCaretColumn;
  FModified = true;
  TextChanged();
  Edited();
  return count;
}

// A line past the last is clamped to the last line.
void TRichEdit::GoToLine(uint64_t line) { SetCaret(FBuffer.LineStart(std::min(line, FBuffer.LineCount() - 1)), false); }

void TRichEdit::SelectAll() {
  FAnchor = 0;
  FCaret = FBuffer.Size();
  Changed(TAspect::Selection);
}

void TRichEdit::DeleteBackward() {
  if (FReadOnly) return;
  // ReadOnly is checked before the anchor moves, so a refused delete keeps the selection; at
  // offset 0 the selection stays empty and ReplaceSelection does nothing.
  if (SelLength() == 0) FAnchor = CharBefore(FCaret);
  SetSelText("");
}

void TRichEdit::DeleteForward() {
  if (FReadOnly) return;
  if (SelLength() == 0) FAnchor = CharAfter(FCaret);
  SetSelText("");
}

void TRichEdit::CopyToClipboard() const {
  if (SelLength()) CurrentPlatform().SetClipboardText(SelText());
}

void TRichEdit::CutToClipboard() {
  // A read-only editor leaves the clipboard as it was.
  if (FReadOnly || !SelLength()) return;
  CopyToClipboard();
  SetSelText("");
}

// Goes through SetSelText, so CanEdit decides; an empty clipboard with nothing selected changes
// nothing.
void TRichEdit::PasteFromClipboard() { SetSelText(CurrentPlatform().ClipboardText()); }

namespace {
// How far a word-wise key looks: a "word" longer than this is taken in steps of it.
constexpr uint64_t kWordReach = 4096;
}  // namespace

uint64_t TRichEdit::WordAfter(uint64_t offset) const {
  // Size() - offset needs offset inside the text; the caller passes FCaret, which TextChanged
  // keeps there.
  const uint64_t n = std::min(kWordReach, FBuffer.Size() - offset);
  return offset + NextWordStart(FBuffer.Text(offset, n), 0);
}

uint64_t TRichEdit::WordBefore(uint64_t offset) const {
  // The window start is pulled back to a character start so the word search never begins inside a
  // character.
  const uint64_t from = offset > kWordReach ? Boundary(offset - kWordReach) : 0;
  const std::string window = FBuffer.Text(from, offset - from);
  return from + PreviousWordStart(window, window.size());
}

void TRichEdit::SelectWordAt(uint64_t offset) {
  offset = Boundary(std::min(offset, FBuffer.Size()));
  // The word is looked for within reach of the click, as the word-wise keys look.
  const uint64_t from = offset > kWordReach ? Boundary(offset - kWordReach) : 0;
  // The window spans up to kWordReach bytes each side: a click at 10000 in a long text reads from
  // about 5904 to 14096. The first SetCaret puts both ends at the word's start, the second moves
  // only the caret to its end.
  const std::string window = FBuffer.Text(from, std::min(FBuffer.Size(), offset + kWordReach) - from);
  const auto [first, last] = WordAround(window, offset - from);
  SetCaret(from + first, false);
  SetCaret(from + last, true);
}

void TRichEdit::SelectLineAt(uint64_t offset) {
  const uint64_t line = FBuffer.LineOf(std::min(offset, FBuffer.Size()));
  // Ending at the next line's start takes the line break into the selection; the last line ends at
  // the text's end.
  SetCaret(FBuffer.LineStart(line), false);
  SetCaret(line + 1 < FBuffer.LineCount() ? FBuffer.LineStart(line + 1) : FBuffer.Size(), true);
}

void TRichEdit::PastePrimaryAt(uint64_t offset) {
  // CanEdit is asked before the caret moves, so a refused paste leaves the caret and selection
  // alone.
  if (!CanEdit()) return;
  SetCaret(std::min(offset, FBuffer.Size()), false);
  SetSelText(CurrentPlatform().PrimarySelectionText());
}

void TRichEdit::SelectionToPrimary() const {
  if (SelLength()) CurrentPlatform().SetPrimarySelectionText(SelText());
}

bool TRichEdit::HandleKey(TKey key, TShiftState shift) {
  // The result says whether the key was used; Alt combinations go back to the caller.
  if (shift.Contains(ssAlt)) return false;
  const bool ctrl = shift.Contains(ssCtrl), extend = shift.Contains(ssShift);
  // With Ctrl, Shift hands A, C, X, V and Y back to the caller, while Ctrl+Z is used even when
  // nothing can be taken back.
  if (ctrl) {
    switch (key) {
      case TKey::A:
        return !extend && (SelectAll(), true);
      case TKey::C:
      case TKey::Insert:
        return !extend && (CopyToClipboard(), true);
      case TKey::X:
        return !extend && (CutToClipboard(), true);
      case TKey::V:
        return !extend && (PasteFromClipboard(), true);
      case TKey::Z:  // Ctrl+Z takes back, Ctrl+Shift+Z (or Ctrl+Y) puts back
        return (extend ? Redo() : Undo()), true;
      case TKey::Y:
        return !extend && (Redo(), true);
      case TKey::Home:
        return MoveCaret(TCaretMove::TextHome, extend), true;
      case TKey::End:
        return MoveCaret(TCaretMove::TextEnd, extend), true;
      case TKey::Left:
        return SetCaret(WordBefore(FCaret), extend), true;
      case TKey::Right:
        return SetCaret(WordAfter(FCaret), extend), true;
      case TKey::Backspace:
      case TKey::Delete:
        // Read-only uses the key and does nothing; with nothing selected, the caret is extended to
        // the word's edge so the deleted span runs from the caret to there.
        if (FReadOnly) return true;
        if (!SelLength()) SetCaret(key == TKey::Delete ? WordAfter(FCaret) : WordBefore(FCaret), true);
        SetSelText("");
        return true;
      default:
        return false;
    }
  }
  switch (key) {
    case TKey::Enter:
      if (!FWantReturns) return false;
      // Enter inserts the buffer's own line break as an Other step, not joined to typing.
      SetSelText(std::string(FBuffer.LineBreak()));
      return true;
    case TKey::Tab:
      if (!FWantTabs || extend) return false;  // Shift+Tab moves the focus back
      ReplaceSelection("\t", TTextBuffer::TEditKind::Typing);
      return true;
    case TKey::Left:
      return MoveCaret(TCaretMove::CharLeft, extend), true;
    case TKey::Right:
      return MoveCaret(TCaretMove::CharRight, extend), true;
    case TKey::Up:
      return MoveCaret(TCaretMove::LineUp, extend), true;
    case TKey::Down:
      return MoveCaret(TCaretMove::LineDown, extend), true;
    case TKey::Home:
      return MoveCaret(TCaretMove::LineHome, extend), true;
    case TKey::End:
      return MoveCaret(TCaretMove::LineEnd, extend), true;
    case TKey::Delete:
      // Shift+Delete cuts; Shift+Insert pastes, while plain Insert is not used.
      return (extend ? CutToClipboard() : DeleteForward()), true;
    case TKey::Insert:
      return extend && (PasteFromClipboard(), true);
    case TKey::Backspace:
      return DeleteBackward(), true;
    default:
      return false;
  }
}

void TRichEdit::HandleChar(char Key) {
  const auto c = static_cast<unsigned char>(Key);
  // Both '\r' and '\n' insert the buffer's line break, so a typed Enter matches the text's breaks.
  if (Key == '\r' || Key == '\n') {
    if (FWantReturns) SetSelText(std::string(FBuffer.LineBreak()));
  } else if (Key == '\b') {
    DeleteBackward();
  } else if (Key == '\t') {
    if (FWantTabs) ReplaceSelection("\t", TTextBuffer::TEditKind::Typing);
  } else if (c >= 0x20 && c != 0x7F) {
    ReplaceSelection(std::string(1, Key), TTextBuffer::TEditKind::Typing);
  }
}

}  // namespace kel
