// The multi-line editor: a view over a text buffer, with a caret, a selection, the clipboard and
// the keys of a plain text editor. It never holds the text as one string per line, so it opens
// files far larger than memory would allow otherwise.
#pragma once
#include <cstdint>
#include <string>

#include "host/controls/Memo.h"  // TScrollStyle
#include "host/controls/StdCtrls.h"
#include "host/text/TextBuffer.h"

namespace kel {

class TRichEdit;

// The editor's text seen as lines (a text ending in a line break has no empty line after it).
class TEditorLines {
 public:
  explicit TEditorLines(TRichEdit& editor) : FEditor(editor) {}
  int64_t Count() const;
  std::string Strings(int64_t Index) const;  // EStringListError when out of range
  void Add(const std::string& S);
  void Clear();
  std::string Text() const;
  void SetText(const std::string& S);
  // Loading and saving keep every byte: line breaks as they are, a missing last one missing.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;

 private:
  TRichEdit& FEditor;
};

// Caret moves a person makes with the keys. CharLeft and CharRight step over a grapheme cluster
// (a letter with its marks, a joined emoji sequence).
enum class TCaretMove : uint8_t { CharLeft, CharRight, LineUp, LineDown, LineHome, LineEnd, TextHome, TextEnd };

class TRichEdit : public TWinControl {
  KEL_CLASS(TRichEdit)
 public:
  explicit TRichEdit(TComponent* AOwner);
  ~TRichEdit() override;

  TEditorLines* Lines() { return &FLines; }
  TTextBuffer& Buffer() { return FBuffer; }
  const TTextBuffer& Buffer() const { return FBuffer; }
  std::string Text() const { return FBuffer.Text(); }
  void SetText(const std::string& v);
  // Takes `bytes` as the whole text without a copy (a new history), the caret at the end.
  void AdoptText(std::string&& bytes);
  // The same over bytes others hold too and nobody changes: shared, not copied.
  void AdoptText(std::shared_ptr<const std::string> bytes);
  void Clear();

  bool PlainText() const { return FPlainText; }
  void SetPlainText(bool v) { FPlainText = v; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { Update(FReadOnly, v, TAspect::Style); }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v) { Update(FWordWrap, v, TAspect::Style); }
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool v) { Update(FHideSelection, v, TAspect::Style); }
  bool HideScrollBars() const { return FHideScrollBars; }
  void SetHideScrollBars(bool v) { Update(FHideScrollBars, v, TAspect::Style); }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle v) { Update(FScrollBars, v, TAspect::Style); }
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool v) { FWantTabs = v; }
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool v) { FWantReturns = v; }
  bool Modified() const { return FModified; }
  void SetModified(bool v) { FModified = v; }

  // The selection in bytes: from the anchor to the caret, in either order.
  uint64_t SelStart() const { return std::min(FAnchor, FCaret); }
  uint64_t SelLength() const { return FAnchor > FCaret ? FAnchor - FCaret : FCaret - FAnchor; }
  void SetSelStart(uint64_t v);  // puts the caret there, selecting nothing
  void SetSelLength(uint64_t v);
  uint64_t CaretPos() const { return FCaret; }
  // Moves the caret to `offset` (kept on a character boundary); with `extend` the anchor stays.
  void SetCaret(uint64_t offset, bool extend);
  void MoveCaret(TCaretMove move, bool extend);
  std::string SelText() const;
  // Replaces the selection by `text` (typing, pasting); nothing when read-only.
  void SetSelText(const std::string& text);
  void SelectAll();
  void DeleteBackward();
  void DeleteForward();
  // Takes back the last change (typing runs as one), or puts it back: false when there is none.
  // The caret goes to the end of the text the step left, nothing selected.
  bool Undo();
  bool Redo();
  bool CanUndo() const { return FBuffer.CanUndo(); }
  bool CanRedo() const { return FBuffer.CanRedo(); }
  // Selects the next match of `what` after the selection (forward) or the last one before it;
  // false, the selection kept, when there is none.
  bool FindText(const std::string& what, bool forward, TTextBuffer::TSearch how);
  // Replaces the selection by `with` when it is a match of `what`, then finds the next one; false
  // when no match follows.
  bool ReplaceText(const std::string& what, const std::string& with, TTextBuffer::TSearch how);
  // Replaces every match, one undo step; the count.
  uint64_t ReplaceAllText(const std::string& what, const std::string& with, TTextBuffer::TSearch how);
  // Puts the caret at the start of line `line` (from 0; past the last line: the last line).
  void GoToLine(uint64_t line);
  void CopyToClipboard() const;
  void CutToClipboard();
  void PasteFromClipboard();
  // What the mouse does: a double-click selects the word at `offset` (as Ctrl+Left and
  // Ctrl+Right bound words), a triple-click the line with its line break, a middle click puts
  // the primary selection in at `offset`. SelectionToPrimary offers the selected text as the
  // primary selection.
  void SelectWordAt(uint64_t offset);
  void SelectLineAt(uint64_t offset);
  void PastePrimaryAt(uint64_t offset);
  void SelectionToPrimary() const;

  // The line and character column of the caret (both from 0), for a status or a test.
  uint64_t CaretLine() const { return FBuffer.LineOf(FCaret); }

  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent e) { FOnChange = std::move(e); }

  bool HandleKey(TKey key, TShiftState shift) override;

 protected:
  void HandleChar(char Key) override;
  // Asked before every change a person makes (typing, the keys, the clipboard, undo, replace),
  // whichever way it comes; false refuses it. Edited is told after each one.
  virtual bool CanEdit() { return !FReadOnly; }
  virtual void Edited() {}

 private:
  // Undo or redo one step of the history, as the keys and the menu do.
  bool StepHistory(bool redo);
  friend class TEditorLines;
  void TextChanged();
  void ReplaceSelection(const std::string& text, TTextBuffer::TEditKind kind);
  uint64_t Boundary(uint64_t offset) const;  // back to the start of the character holding it
  // The grapheme cluster before `offset` and after it (a line break of two bytes is one), and
  // the start of the cluster holding `offset`.
  uint64_t CharBefore(uint64_t offset) const;
  uint64_t CharAfter(uint64_t offset) const;
  uint64_t ClusterStart(uint64_t offset) const;
  uint64_t ColumnOf(uint64_t offset) const;  // characters from the start of its line
  uint64_t OffsetAtColumn(uint64_t line, uint64_t column) const;
  uint64_t WordAfter(uint64_t offset) const;  // where Ctrl+Right goes
  uint64_t WordBefore(uint64_t offset) const;

  TTextBuffer FBuffer;
  TEditorLines FLines{*this};
  uint64_t FAnchor = 0, FCaret = 0;
  // Kept over short lines while moving up and down; kCaretColumn: the caret's own column, counted
  // only when a move needs it (counting it at every keystroke in a long line costs the line).
  static constexpr uint64_t kCaretColumn = UINT64_MAX;
  uint64_t FWantedColumn = 0;
  bool FPlainText = false, FReadOnly = false, FWordWrap = false, FHideSelection = true, FHideScrollBars = true;
  TScrollStyle FScrollBars = ssNone;
  bool FWantTabs = false, FWantReturns = true, FModified = false;
  TNotifyEvent FOnChange;
};

}  // namespace kel
