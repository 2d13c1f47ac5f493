// The text viewer's find bar: a strip along the bottom of its window, hidden until Ctrl+F (find),
// Ctrl+H (replace) or Ctrl+G (go to a line) shows it; F3 and Shift+F3 find the next and the
// previous match wherever the focus is. The keys belong to the window: the menu bar stays as the
// component built it. The bar's controls have names, so that a script drives them: FindText,
// MatchCase, WholeWord, FindNext, FindPrevious, ReplaceText, ReplaceOne, ReplaceAll, LineNumber,
// GoToLine, FindStatus and the bar itself, FindBar.
#pragma once

namespace kel {

class TForm;
class TRichEdit;

// Builds the bar (hidden) on `form` for `editor`, and gives the window its keys.
void AddFindBar(TForm& form, TRichEdit& editor);

}  // namespace kel
