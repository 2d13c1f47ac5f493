// The keyboard alone: Tab visits each control once with a radio group as one stop, the arrows
// move within the group, a closed drop-down list changes with Up and Down.
#include <gtest/gtest.h>

#include <memory>

#include "host/controls/ChoiceCtrls.h"
#include "host/controls/StdCtrls.h"
#include "host/scripting/ScriptedUser.h"
#include "tests/scripted_run.h"
#include "tests/test_form.h"

using namespace kel;

namespace {

// The test below expects Tab to follow this declaration order: Edit, the group as one stop, Combo,
// then Cancel. The log collects the combo's OnChange text.
struct ChoiceForm : TestForm {
  TEdit* edit = Add<TEdit>(form.get(), "Edit", 8, 8, 120, 21);
  TGroupBox* group = Add<TGroupBox>(form.get(), "Group", 8, 36, 140, 80);
  TRadioButton* first = Add<TRadioButton>(group, "First", 8, 20, 100, 17);
  TRadioButton* second = Add<TRadioButton>(group, "Second", 8, 40, 100, 17);
  TRadioButton* third = Add<TRadioButton>(group, "Third", 8, 60, 100, 17);
  TComboBox* combo = Add<TComboBox>(form.get(), "Combo", 160, 8, 120, 21);
  TButton* cancel = Add<TButton>(form.get(), "Cancel", 160, 90, 75, 25);
  std::vector<std::string> log;

  ChoiceForm() {
    form->SetCaption("Choices");
    form->SetBounds(100, 80, 300, 160);
    first->SetCaption("First");
    second->SetCaption("Second");
    third->SetCaption("Third");
    group->SetCaption("Which");
    for (const char* item : {"Letter", "Legal", "A4"}) combo->Items()->Add(item);
    combo->SetItemIndex(0);
    // The handler is attached after SetItemIndex(0), so the starting choice "Letter" adds nothing
    // to the log.
    combo->SetOnChange([this](TObject*) { log.push_back("change " + combo->Text()); });
    cancel->SetCaption("Cancel");
    // Escape at the end of each script presses this button, which closes the modal form with
    // mrCancel.
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
  }
  // The result is "(none)" when the form has no active control.
  std::string Focus() const { return form->ActiveControl() ? form->ActiveControl()->Name() : "(none)"; }
  std::string Checked() const {
    for (TRadioButton* r : {first, second, third})
      if (r->Checked()) return r->Name();
    return "(none)";
  }
};

}  // namespace

TEST(KeyboardOnPlatform, TabVisitsARadioGroupOnceAndTheArrowsMoveWithinIt) {
  ChoiceForm f;
  std::vector<std::string> seen;
  auto note = [&](TForm&) { seen.push_back(f.Focus() + "/" + f.Checked()); };
  TScript s;
  s.Call(note);
  // The four Tabs go First, Combo, Cancel, then wrap back to Edit.
  for (int i = 0; i < 4; ++i) s.Key("Tab").Call(note);  // none checked: the first is the stop
  // Down checks the next button and focuses it: Second, Third, then wraps to First. Up goes back
  // from First to Third.
  s.Key("Tab").Key("Down").Call(note).Key("Down").Call(note).Key("Down").Call(note).Key("Up").Call(note);
  // The Tabs now go Combo, Cancel, Edit, and land on the checked Third rather than First.
  for (int i = 0; i < 4; ++i) s.Key("Tab").Call(note);  // now the checked one is the stop
  s.Key("Escape");
  EXPECT_EQ(RunScripted(std::move(s), [&] { return f.form->ShowModal(); }), mrCancel);
  // There are 13 entries: the initial note plus three runs of four.
  EXPECT_EQ(seen, (std::vector<std::string>{"Edit/(none)", "First/(none)", "Combo/(none)", "Cancel/(none)",
                                            "Edit/(none)", "Second/Second", "Third/Third", "First/First", "Third/Third",
                                            "Combo/Third", "Cancel/Third", "Edit/Third", "Third/Third"}));
}

TEST(KeyboardOnPlatform, UpAndDownChangeAClosedDropDownList) {
  ChoiceForm f;
  std::vector<std::string> chosen;
  auto note = [&](TForm&) { chosen.push_back(f.combo->Text()); };
  TScript s;
  // Focus is set from inside the script, once the form is showing.
  s.Call([&](TForm&) { f.combo->SetFocus(); });
  // From "Letter" the steps go Legal, A4, A4 again (Down at the end stays put), then Legal.
  s.Key("Down").Call(note).Key("Down").Call(note).Key("Down").Call(note).Key("Up").Call(note);
  s.Key("Home").Call(note).Key("End").Call(note).Key("Escape");
  RunScripted(std::move(s), [&] { return f.form->ShowModal(); });
  EXPECT_EQ(chosen, (std::vector<std::string>{"Legal", "A4", "A4", "Legal", "Letter", "A4"}));
  // Six notes against five changes: the Down that stayed on A4 raised no OnChange.
  EXPECT_EQ(f.log,
            (std::vector<std::string>{"change Legal", "change A4", "change Legal", "change Letter", "change A4"}))
      << "a change each time the choice moves, none at either end";
}
