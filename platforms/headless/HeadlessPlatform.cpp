/*
 * Gives the headless platform its behaviour. Text and frame metrics come from fixed integer
 * formulas on font size and border style. Scripted user actions become direct calls on the model's
 * controls, forms and menu items. A modal wait fails at once, since no person can answer it.
 */
#include "platforms/headless/HeadlessPlatform.h"

#include <algorithm>

#include "host/base/Utf8.h"
#include "host/controls/DescribeForm.h"
#include "host/controls/Forms.h"
#include "host/controls/Menus.h"

namespace kel {

TSize HeadlessPlatform::TextExtent(const TFont& font, const std::string& text) {
  // Sizes below 1 are clamped to 1, so metrics never go to zero. At size 8 a line is (104 + 4) / 8
  // = 13 high and a character (24 + 2) / 4 = 6 wide, or 7 when bold.
  const int size = std::max(font.Size(), 1);
  const int lineHeight = (13 * size + 4) / 8;
  const int charWidth = (3 * size + 2) / 4 + (font.Style().Contains(fsBold) ? 1 : 0);
  int lines = 1, widest = 0, current = 0;
  // Every character is as wide as the next, however many bytes it takes.
  for (size_t i = 0; i < text.size(); i += Utf8CharSize(text, i)) {
    if (text[i] == '\n') {
      ++lines, current = 0;
    } else if (text[i] != '\r') {
      widest = std::max(widest, ++current);
    }
  }
  return {widest * charWidth, lines * lineHeight};
}

TFrameInsets HeadlessPlatform::FrameInsets(TFormBorderStyle style, bool hasMenu) {
  TFrameInsets f;
  switch (style) {
    case bsNone:
      break;
    case bsSingle:
    case bsDialog:
      f = {3, 25, 3, 3};
      break;
    case bsSizeable:
    case bsSizeToolWin:
      f = {4, 26, 4, 4};
      break;
    case bsToolWindow:
      f = {3, 19, 3, 3};
      break;
  }
  // Only the top grows, so bsSizeable with a menu gives {4, 46, 4, 4}.
  if (hasMenu) f.Top += 20;
  return f;
}

void HeadlessPlatform::WaitForInput(TForm& modal) {
  // A modal form waiting for input would never be answered without a display, so the wait fails
  // and names the form.
  throw EScriptError("no one is there to answer: a window waits for input and no script runs; the window is " +
                     DescribeForm(modal));
}

void HeadlessPlatform::UserClick(TControl& control) {
  // A click on a control that takes the focus gives it the focus first, as a mouse click does.
  if (auto* w = dynamic_cast<TWinControl*>(&control); w && w->TabStop() && w->CanFocus()) w->SetFocus();
  control.Click();
}

void HeadlessPlatform::UserType(TWinControl& control, const std::string& text) {
  // Focus comes first so the typed characters go to this control.
  if (!control.Focused()) control.SetFocus();
  for (char c : text) control.TypeChar(c);
}

void HeadlessPlatform::UserKey(TForm& form, TKey key, TShiftState shift) { form.KeyDown(key, shift); }

void HeadlessPlatform::UserClose(TForm& form) { form.CloseBoxClicked(); }

void HeadlessPlatform::UserMenu(TForm&, TMenuItem& item) { item.Click(); }

void HeadlessPlatform::UserSelect(TControl& control, const std::string& path) {
  // A failed selection is an error that names the control and the path.
  if (!control.SelectItem(path)) throw EScriptError(control.Name() + " has no item \"" + path + "\" to select");
}

}  // namespace kel
