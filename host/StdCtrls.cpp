/*
 * Implements four controls, each registered with its published properties and defaults through
 * KEL_DEFINE_CLASS and sized in its constructor. The label splits its caption into display lines
 * and, with AutoSize on, refits its bounds to them whenever AutoSize, word wrap or the font
 * changes. The edit box keeps its text, zeroes each replaced copy and edits the text one typed key
 * at a time. The button hands its modal result to the parent form, and the check box turns a click
 * into a state change.
 */
#include "host/StdCtrls.h"

#include <algorithm>

namespace kel {

KEL_DEFINE_CLASS(TLabel, TGraphicControl,
                 Property("Alignment", &TLabel::Alignment, &TLabel::SetAlignment).Default(taLeftJustify),
                 Property("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).Default(true),
                 Property("Layout", &TLabel::Layout, &TLabel::SetLayout).Default(tlTop),
                 Property("Transparent", &TLabel::Transparent, &TLabel::SetTransparent).Default(false),
                 Property("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).Default(false))

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 65, 17); }

void TLabel::SetAutoSize(bool v) {
  // Turning AutoSize off leaves the current bounds as they are, since AdjustSize then returns at
  // once.
  FAutoSize = v;
  AdjustSize();
}
void TLabel::SetWordWrap(bool v) {
  FWordWrap = v;
  Changed(TAspect::Style);
  AdjustSize();
}
void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustSize();
}

// One entry per displayed line, with accelerator marks already removed from the caption. An empty
// caption gives one empty line, and a trailing newline adds an empty last line.
std::vector<std::string> TLabel::Lines() const {
  const std::string text = StripAccelerator(Caption());
  std::vector<std::string> lines;
  size_t start = 0;
  // Hard breaks first, then (with word wrap) breaks at blanks to fit Width.
  while (true) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // A CR before the LF is dropped, so CRLF text breaks the same way as LF text.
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
        // A word joins the current line unless that would make the line wider than Width, and the
        // first word of a line always stays even when it alone is too wide. For example, with
        // Width 50, if "one two" measures 40 and "one two three" measures 70, the text "one two
        // three" gives the lines "one two" and "three".
        if (!line.empty() && TextExtent(candidate).cx > Width()) {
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
  // Every line is as tall as "W", and at least one line is counted, so an empty caption keeps one
  // line's height.
  const int lineHeight = TextExtent("W").cy;
  int width = 0;
  for (auto& l : lines) width = std::max(width, TextExtent(l).cx);
  const int height = lineHeight * static_cast<int>(std::max<size_t>(lines.size(), 1));
  // A word-wrapped label keeps its width and grows downwards.
  SetBounds(Left(), Top(), FWordWrap ? Width() : width, height);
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
void Wipe(std::string& s) {
  // Through a volatile pointer, so that the stores are not optimised away.
  volatile char* p = s.data();
  for (size_t i = 0; i < s.capacity(); ++i) p[i] = 0;
  s.clear();
}
}  // namespace

TEdit::~TEdit() { Wipe(FText); }

void TEdit::SetText(const std::string& v) {
  // Equal text returns here, so OnChange fires only on a real change.
  if (v == FText) return;
  // The old text is moved out so that its buffer can be zeroed once the new text is in place.
  std::string old = std::move(FText);
  FText = v;
  Wipe(old);
  Changed(TAspect::Text);
  if (FOnChange) FOnChange(this);
}

// One mask character per byte of the text, so the length shows but the content does not.
std::string TEdit::DisplayText() const { return FPasswordChar ? std::string(FText.size(), FPasswordChar) : FText; }

void TEdit::HandleChar(char Key) {
  if (FReadOnly) return;
  std::string next = FText;
  // Key 8 is backspace: it removes the last byte, and does nothing on an empty text.
  if (Key == 8) {
    if (next.empty()) return;
    next.pop_back();
  } else if (static_cast<unsigned char>(Key) < 32) {
    return;  // control characters are not text
  } else {
    // A MaxLength of 0 or less means no limit; otherwise a key that would go past the limit is
    // dropped.
    if (FMaxLength > 0 && static_cast<int>(next.size()) >= FMaxLength) return;
    next += Key;
  }
  SetText(next);
  // The working copy holds the text too, so it is zeroed after being handed to SetText.
  Wipe(next);
}

KEL_DEFINE_CLASS(TButton, TWinControl, Property("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false),
                 Property("Default", &TButton::Default, &TButton::SetDefault).Default(false),
                 Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0))

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 75, 25);
}

void TButton::Click() {
  // A ModalResult other than mrNone is handed to the parent form before the ordinary click runs;
  // with no parent form this step is skipped.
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
  // Calls the base Click, not this class's own, which would toggle the state again. Setting the
  // same state returns earlier and so raises no click.
  TWinControl::Click();
}

void TCheckBox::Click() { SetChecked(!Checked()); }

}  // namespace kel
