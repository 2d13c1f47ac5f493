/*
 * Builds the multi-line edit on TEdit: Lines splits the text at each '\n', and Enter, typed or
 * pasted as '\r', becomes a line break at the caret.
 */
#include "host/controls/Memo.h"

namespace kel {

KEL_DEFINE_CLASS(TMemo, TEdit, Property("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars).Default(ssNone),
                 Property("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap).Default(true))

TMemo::TMemo(TComponent* AOwner) : TEdit(AOwner) { SetBounds(0, 0, 185, 89); }

std::vector<std::string> TMemo::Lines() const {
  std::vector<std::string> lines;
  const std::string& t = Text();
  size_t start = 0;
  // For "a\n\nb\n" this gives "a", "", "b": the loop ends once start passes the last break, and
  // empty text gives no lines.
  while (start < t.size()) {
    size_t end = t.find('\n', start);
    if (end == std::string::npos) end = t.size();
    lines.push_back(t.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void TMemo::HandleChar(char Key) {
  if (Key != '\r') return TEdit::HandleChar(Key);
  // Enter starts a new line at the caret.
  if (!ReadOnly() && !Full()) InsertAtCaret('\n');
}

}  // namespace kel
