/*
 * Builds a hidden two-row panel along the bottom of the form with find, replace and go-to-line
 * controls, and wires their buttons and the form's shortcuts to the rich edit. The handlers share
 * small lambdas that capture the control pointers by value and the editor by reference, so the
 * editor must outlive the form's handlers. Each handler reads the fields and boxes when it runs.
 */
#include "textview/KELFindBar.h"

#include <charconv>
#include <string>

#include "host/controls/Forms.h"
#include "host/controls/Panels.h"
#include "host/controls/RichEdit.h"
#include "host/controls/StdCtrls.h"

namespace kel {

namespace {

// Creates a control with the parent's owner as its owner, places it inside `parent` and sets its
// pixel bounds.
template <class T>
T* Add(TWinControl& parent, const std::string& name, int left, int top, int width, int height) {
  auto* c = new T(parent.Owner());
  c->SetName(name);
  c->SetParent(&parent);
  c->SetBounds(left, top, width, height);
  return c;
}

}  // namespace

void AddFindBar(TForm& form, TRichEdit& editor) {
  auto* bar = new TPanel(&form);
  bar->SetName("FindBar");
  bar->SetCaption("");
  bar->SetParent(&form);
  bar->SetHeight(60);
  bar->SetAlign(alBottom);
  bar->SetVisible(false);
  auto* find = Add<TEdit>(*bar, "FindText", 8, 4, 180, 24);
  auto* matchCase = Add<TCheckBox>(*bar, "MatchCase", 196, 6, 100, 20);
  matchCase->SetCaption("Match &case");
  auto* wholeWord = Add<TCheckBox>(*bar, "WholeWord", 300, 6, 100, 20);
  wholeWord->SetCaption("&Whole words");
  auto* next = Add<TButton>(*bar, "FindNext", 404, 4, 60, 24);
  next->SetCaption("&Next");
  auto* previous = Add<TButton>(*bar, "FindPrevious", 468, 4, 72, 24);
  previous->SetCaption("&Previous");
  auto* replace = Add<TEdit>(*bar, "ReplaceText", 8, 32, 180, 24);
  auto* replaceOne = Add<TButton>(*bar, "ReplaceOne", 196, 32, 70, 24);
  replaceOne->SetCaption("&Replace");
  auto* replaceAll = Add<TButton>(*bar, "ReplaceAll", 270, 32, 80, 24);
  replaceAll->SetCaption("Replace &all");
  auto* line = Add<TEdit>(*bar, "LineNumber", 358, 32, 60, 24);
  auto* goTo = Add<TButton>(*bar, "GoToLine", 422, 32, 60, 24);
  goTo->SetCaption("&Go to");
  auto* status = Add<TLabel>(*bar, "FindStatus", 490, 36, 120, 20);
  status->SetCaption("");

  // Read at each search, so ticking a box changes the next search without rebuilding anything.
  auto how = [=] { return TTextBuffer::TSearch{matchCase->Checked(), wholeWord->Checked()}; };
  auto say = [=](bool found) { status->SetCaption(found ? "" : "Not found"); };
  auto findOn = [=, &editor](bool forward) {
    // An empty search field does nothing and leaves the last status shown.
    if (find->Text().empty()) return;
    say(editor.FindText(find->Text(), forward, how()));
  };
  next->SetOnClick([=](TObject*) { findOn(true); });
  previous->SetOnClick([=](TObject*) { findOn(false); });
  replaceOne->SetOnClick([=, &editor](TObject*) {
    if (!find->Text().empty()) say(editor.ReplaceText(find->Text(), replace->Text(), how()));
  });
  replaceAll->SetOnClick([=, &editor](TObject*) {
    if (find->Text().empty()) return;
    const uint64_t count = editor.ReplaceAllText(find->Text(), replace->Text(), how());
    // A count of 0 shows "Not found"; a count of 3 shows "3 replaced".
    status->SetCaption(count ? std::to_string(count) + " replaced" : "Not found");
  });
  goTo->SetOnClick([=, &editor](TObject*) {
    uint64_t n = 0;
    const std::string& text = line->Text();
    // from_chars takes no sign or leading space, and the end check rejects trailing text. So "12x"
    // and "0" show "No such line", while "12" moves to line index 11.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n == 0) return status->SetCaption("No such line");
    status->SetCaption("");
    editor.GoToLine(n - 1);  // lines count from 1 for a person
    editor.SetFocus();
  });

  auto open = [=](TWinControl* focus) {
    bar->SetVisible(true);
    focus->SetFocus();
  };
  form.SetShortCut({TKey::F, {ssCtrl}}, [=] { open(find); });
  form.SetShortCut({TKey::H, {ssCtrl}}, [=] { open(replace); });
  form.SetShortCut({TKey::G, {ssCtrl}}, [=] { open(line); });
  // F3 works while the bar is hidden, searching for whatever the hidden field holds.
  form.SetShortCut({TKey::F3, {}}, [=] { findOn(true); });
  form.SetShortCut({TKey::F3, {ssShift}}, [=] { findOn(false); });
}

}  // namespace kel
