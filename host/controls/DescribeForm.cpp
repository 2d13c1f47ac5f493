/*
 * Builds the one-line description of a window. It gives the caption and class, each named control
 * with its text and state, and the visible menu-bar captions, all quoted through QuotedText.
 */
#include "host/controls/DescribeForm.h"

#include "host/base/SysUtils.h"
#include "host/base/Utf8.h"
#include "host/controls/Menus.h"
#include "host/controls/StdCtrls.h"

namespace kel {

std::string QuotedText(const std::string& s) {
  std::string out = "\"";
  // The text is escaped first, and then each double quote gets a backslash, so a quote inside a
  // caption cannot end the quoted text early.
  for (char c : EscapedText(s)) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string DescribeForm(const TForm& form) {
  std::string out = QuotedText(form.Caption()) + " (" + form.ClassName() + ")";
  std::string controls;
  for (TControl* c : AllControls(form)) {
    if (c->Name().empty()) continue;
    std::string item = c->Name() + " (" + c->ClassName();
    // An edit shows its text instead of its caption. A secret edit shows only its length in UTF-8
    // characters: a six-letter password gives "6 characters, not shown".
    if (auto* e = dynamic_cast<TEdit*>(c))
      item += e->Secret() ? " " + std::to_string(Utf8Length(e->Text())) + " characters, not shown"
                          : " " + QuotedText(e->Text());
    else if (!c->Caption().empty())
      item += " " + QuotedText(c->Caption());
    if (!c->Visible()) item += ", hidden";
    if (!c->Enabled()) item += ", disabled";
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Focused()) item += ", focused";
    controls += (controls.empty() ? "" : ", ") + item + ")";
  }
  out += controls.empty() ? " without controls" : " with controls: " + controls;
  // The menus a step can choose from, as the bar shows them (merged ones included).
  std::string bar;
  if (form.Menu())
    for (TMenuItem* top : form.Menu()->ShownItems())
      if (top->Visible()) bar += (bar.empty() ? "" : ", ") + QuotedText(top->Caption());
  return bar.empty() ? out : out + "; menu bar: " + bar;
}

}  // namespace kel
