// Standard controls: labels, edits, push buttons and check boxes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "host/controls/Forms.h"

namespace kel {

enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
KEL_ENUM(TTextLayout, "tlTop", "tlCenter", "tlBottom");

class TLabel : public TGraphicControl {
  KEL_CLASS(TLabel)
 public:
  explicit TLabel(TComponent* AOwner);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool v);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v) { Update(FAlignment, v, TAspect::Style); }
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout v) { Update(FLayout, v, TAspect::Style); }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v) { Update(FTransparent, v, TAspect::Color); }
  // Room kept free between the text and the label's left and right edges (not stored: a
  // window that builds the label sets it).
  int TextMargin() const { return FTextMargin; }
  void SetTextMargin(int v);
  // The caption broken into the lines the label shows (word wrap within Width, less the text
  // margins, when set).
  std::vector<std::string> Lines() const;
  // The control the label describes: a screen reader names that control by the label (not
  // stored: the window that builds the label links it).
  TWinControl* FocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* v);

 protected:
  void CaptionChanged() override { AdjustSize(); }
  void FontChanged() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void AdjustSize();
  TWinControl* FFocusControl = nullptr;
  bool FAutoSize = true, FWordWrap = false, FTransparent = false;
  int FTextMargin = 0;
  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
};

class TEdit : public TWinControl {
  KEL_CLASS(TEdit)
 public:
  explicit TEdit(TComponent* AOwner);
  ~TEdit() override;  // wipes the text from memory
  const std::string& Text() const { return FText; }
  void SetText(const std::string& v);  // puts the caret at the end
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char v) { Update(FPasswordChar, v, TAspect::Text); }
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int v) { FMaxLength = v; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { Update(FReadOnly, v, TAspect::Style); }
  // A secret edit (a password): its text never appears in traces.
  bool Secret() const { return FSecret || FPasswordChar != 0; }
  void SetSecret(bool v) { FSecret = v; }
  // The selection, in characters: SelStart is where it begins (the caret when nothing is
  // selected). Setting SelStart puts the caret there and selects nothing; SetSelLength then
  // selects from there (backwards when negative), the caret at the far end. Typing replaces
  // the selection; Backspace and Delete remove it.
  int SelStart() const;
  void SetSelStart(int v);
  int SelLength() const;
  void SetSelLength(int v);
  void SelectAll();
  // The caret and the selection's other end as byte offsets into Text(); always between two
  // characters, equal when nothing is selected.
  size_t CaretOffset() const { return FCaret; }
  size_t AnchorOffset() const { return FAnchor; }
  // The text as the screen shows it: one PasswordChar per character when one is set.
  std::string DisplayText() const;
  std::string SelText() const;
  // The clipboard, as Ctrl+C, Ctrl+X and Ctrl+V use it. A secret edit never copies its text.
  void CopyToClipboard() const;
  void CutToClipboard();
  void PasteFromClipboard();
  // What the mouse does: a double-click selects the word at byte `offset` (as Ctrl+Left and
  // Ctrl+Right bound words; all of a secret, which shows no words), a middle click puts the
  // primary selection in at `offset` as a paste. SelectionToPrimary offers the selected text as
  // the primary selection; a secret edit never does.
  void SelectWordAt(size_t offset);
  void PastePrimaryAt(size_t offset);
  void SelectionToPrimary() const;
  // Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y): a run of typing is one step, and so is every paste, cut
  // and deletion; a move of the caret ends a run. SetText starts a new history. A secret edit
  // keeps none, so no copy of a password outlives what the edit shows.
  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  void Undo();
  void Redo();
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent e) { FOnChange = std::move(e); }

 protected:
  // A typed byte goes in at the caret; Backspace takes the whole grapheme cluster before it (a
  // letter with its marks, a joined emoji sequence).
  void HandleChar(char Key) override;
  // Puts `c` in at the caret and moves the caret past it (for what a derived edit types itself).
  void InsertAtCaret(char c) { Insert(c); }
  // The text holds MaxLength characters already.
  bool Full() const;
  // Grows by one at every change of the text: tells whether a key changed it without a copy.
  uint64_t EditCount() const { return FEditCount; }
  // The keys of every desktop edit: Left, Right, Home and End move the caret (by grapheme
  // cluster; Shift selects, Ctrl goes by words), Delete and Ctrl+Backspace erase, Ctrl+A/C/X/V and Shift+Delete/Insert.
  bool HandleKey(TKey key, TShiftState shift) override;
  // One pasted character; a line break comes as '\r' (a one-line edit drops it, a memo takes it).
  virtual void PasteChar(char c);

 private:
  void Insert(char c);
  void Erase(size_t from, size_t to);
  // Removes the selected text without telling anyone yet; false when nothing was selected.
  bool EraseSelection();
  void MoveCaret(size_t at);
  void TextEdited();
  void PasteText(const std::string& text);
  // One change as the history keeps it: the bytes taken out and put in at `At`, and where the
  // caret and the selection were before it.
  struct TEditStep {
    size_t At = 0;
    std::string Removed, Inserted;
    size_t CaretBefore = 0, AnchorBefore = 0;
  };
  // Called before the text changes: `removed` bytes at `at` give way to `inserted`.
  void Record(size_t at, size_t removed, std::string_view inserted);
  void ForgetHistory();
  // Puts `bytes` in place of `count` bytes at `at`, outside the history.
  void Replace(size_t at, size_t count, const std::string& bytes);
  // Every copy of the text lives in FText's buffer: it grows by doubling, and a buffer given up
  // is wiped first, so no text is left behind in freed memory (a password least of all).
  std::string FText;
  size_t FCaret = 0, FAnchor = 0;
  char FPasswordChar = 0;
  int FMaxLength = 0;
  uint64_t FEditCount = 0;
  std::vector<TEditStep> FUndo, FRedo;
  bool FTypingRun = false;  // the last step is typing that the next typed byte joins
  bool FReadOnly = false, FSecret = false;
  TNotifyEvent FOnChange;
};

class TButton : public TWinControl, public IDialogButton {
  KEL_CLASS(TButton)
 public:
  explicit TButton(TComponent* AOwner);
  bool Default() const { return FDefault; }
  void SetDefault(bool v) { Update(FDefault, v, TAspect::Style); }
  bool Cancel() const { return FCancel; }
  void SetCancel(bool v) { FCancel = v; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult v) { FModalResult = v; }
  // Sets the form's ModalResult to the button's, then raises OnClick.
  void Click() override;
  bool IsDefault() const override { return FDefault; }
  bool IsCancel() const override { return FCancel; }

 private:
  bool FDefault = false, FCancel = false;
  TModalResult FModalResult = mrNone;
};

enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };
KEL_ENUM(TCheckBoxState, "cbUnchecked", "cbChecked", "cbGrayed");

class TCheckBox : public TWinControl {
  KEL_CLASS(TCheckBox)
 public:
  explicit TCheckBox(TComponent* AOwner);
  bool Checked() const { return FState == cbChecked; }
  void SetChecked(bool v);  // raises OnClick when the state changes
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState v);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment v) { Update(FAlignment, v, TAspect::Style); }
  // A person's click toggles the box (which raises OnClick once).
  void Click() override;

 private:
  TCheckBoxState FState = cbUnchecked;
  TAlignment FAlignment = taRightJustify;
};

}  // namespace kel
