// The modal loop and the scripted user: what a person can and cannot do, and how failures read.
#include <gtest/gtest.h>

#include <memory>

#include "host/dialogs/Dialogs.h"
#include "host/scripting/ScriptedUser.h"
#include "tests/scripted_run.h"

using namespace kel;

namespace {

// A small window: an edit, an OK button (default), a Cancel button (cancel) and a check box.
struct SampleForm {
  // The unique_ptr frees the form at the end of each test; Make gives every control the form as
  // owner and parent.
  std::unique_ptr<TForm> form{new TForm(Application)};
  TEdit* edit;
  TButton *ok, *cancel;
  TCheckBox* check;
  std::vector<std::string> events;

  // OK is the default button and Cancel the cancel button, which is what the Enter and Escape
  // tests rely on.
  SampleForm() {
    form->SetCaption("Sample");
    form->SetBorderStyle(bsDialog);
    // Only the system menu icon is set, which gives the form a close box; one case clears the
    // icons to test "no close box".
    form->SetBorderIcons({biSystemMenu});
    edit = Make<TEdit>("Edit1", 10, 10);
    ok = Make<TButton>("OK", 10, 40);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel = Make<TButton>("Cancel", 90, 40);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    check = Make<TCheckBox>("Check1", 10, 70);
    // Handlers record events in order; key presses are logged by character code, for example 'a'
    // as "key 97".
    edit->SetOnChange([this](TObject*) { events.push_back("change " + edit->Text()); });
    edit->SetOnKeyPress([this](TObject*, char& key) { events.push_back("key " + std::to_string(int(key))); });
    ok->SetOnClick([this](TObject*) { events.push_back("ok"); });
    check->SetOnClick([this](TObject*) { events.push_back(check->Checked() ? "checked" : "unchecked"); });
  }
  template <class C>
  C* Make(const char* name, int left, int top) {
    auto* c = new C(form.get());
    c->SetName(name);
    c->SetParent(form.get());
    c->SetLeft(left);
    c->SetTop(top);
    return c;
  }
  // ShowModal runs under the script; RunScripted calls Finish afterwards, so leftover steps fail.
  TModalResult Run(TScript script) {
    return RunScripted(std::move(script), [&] { return form->ShowModal(); });
  }
};

}  // namespace

// Each character raises its key press and then its change: "ab" gives key 97, change a, key 98,
// change ab.
TEST(ScriptedUserOnPlatform, TypingRaisesKeyPressThenChangePerCharacter) {
  SampleForm s;
  EXPECT_EQ(s.Run(TScript().Type("ab").Click("Cancel")), mrCancel);
  EXPECT_EQ(s.events, (std::vector<std::string>{"key 97", "change a", "key 98", "change ab"}));
}

// Enter clicks the enabled default button exactly once, ending with mrOk, and no key 13 reaches
// the edit.
TEST(ScriptedUserOnPlatform, EnterClicksTheDefaultButtonOnceAndGoesNoFurther) {
  SampleForm s;
  EXPECT_EQ(s.Run(TScript().Type("x").Key("Enter")), mrOk);
  EXPECT_EQ(s.events, (std::vector<std::string>{"key 120", "change x", "ok"}));
}

// With the default button disabled, Enter reaches the edit as key 13 and OK's handler never runs;
// Escape then clicks Cancel.
TEST(ScriptedUserOnPlatform, EnterReachesTheEditWhenTheDefaultButtonIsDisabled) {
  SampleForm s;
  s.ok->SetEnabled(false);
  EXPECT_EQ(s.Run(TScript().Key("Enter").Key("Escape")), mrCancel);
  EXPECT_EQ(s.events, (std::vector<std::string>{"key 13"}));
}

// The second Check leaves the box checked without another click event, so only one "checked"
// appears before "unchecked"; Close returns mrCancel.
TEST(ScriptedUserOnPlatform, CloseBoxAndCheckBox) {
  SampleForm s;
  EXPECT_EQ(s.Run(TScript().Check("Check1").Check("Check1").Uncheck("Check1").Close()), mrCancel);
  EXPECT_EQ(s.events, (std::vector<std::string>{"checked", "unchecked"}));
}

// Each failure must raise EScriptError whose message names the failure, the window as "Sample"
// (TForm) and its controls, such as Edit1. The form must be hidden afterwards.
TEST(ScriptedUserOnPlatform, WhatAPersonCannotDoFailsAndNamesTheWindow) {
  struct Case {
    const char* what;
    std::function<void(SampleForm&)> prepare;
    TScript script;
    const char* mentions;
  };
  const Case cases[] = {
      {"disabled button", [](SampleForm& s) { s.ok->SetEnabled(false); }, TScript().Click("OK"), "OK is disabled"},
      {"hidden button", [](SampleForm& s) { s.ok->SetVisible(false); }, TScript().Click("OK"), "OK is not visible"},
      {"no such control", [](SampleForm&) {}, TScript().Click("Help"), "no control named Help"},
      {"no close box", [](SampleForm& s) { s.form->SetBorderIcons({}); }, TScript().Close(), "no close box"},
      {"script runs out", [](SampleForm&) {}, TScript().Type("a"), "ran out"},
      {"not a message box", [](SampleForm&) {}, TScript().AnswerMessage("OK"), "not a message box"},
      {"wrong expectation", [](SampleForm&) {}, TScript().Expect("OK", "Caption", "Yes"), "is \"OK\", not \"Yes\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleForm s;
    c.prepare(s);
    try {
      s.Run(c.script);
      ADD_FAILURE() << "no failure";
    } catch (const EScriptError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
      EXPECT_NE(message.find("\"Sample\" (TForm)"), std::string::npos) << message;
      EXPECT_NE(message.find("Edit1 (TEdit"), std::string::npos) << message;
    }
    EXPECT_FALSE(s.form->IsShown());
  }
}

// Clicking OK ends the dialog, so the Type step is left over; it is described by its length ("4
// characters, not shown") rather than its text.
TEST(ScriptedUserOnPlatform, StepsLeftOverAreReported) {
  SampleForm s;
  try {
    s.Run(TScript().Click("OK").Type("late"));
    ADD_FAILURE() << "no failure";
  } catch (const EScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("type \"4 characters, not shown\""), std::string::npos) << e.what();
  }
}

// The edit is disabled, so the typing step itself fails; the message gives the length 7 but never
// the secret text.
TEST(ScriptedUserOnPlatform, SecretEditTextNeverAppearsInMessages) {
  SampleForm s;
  s.edit->SetSecret(true);
  try {
    s.edit->SetEnabled(false);  // the step itself fails, and names what it typed
    s.Run(TScript().Type("Edit1", "hunter2"));
    ADD_FAILURE() << "no failure";
  } catch (const EScriptError& e) {
    EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("7 characters, not shown"), std::string::npos) << e.what();
  }
}

// Expect confirms that the input edit starts with the current value "old". A cancelled InputQuery
// returns false and leaves the value that the previous answer stored, "typed".
TEST(ScriptedUserOnPlatform, MessageAndInputBoxesAreAnswered) {
  {
    TScriptedUser user(TScript().AnswerMessage("No"));
    EXPECT_EQ(MessageDlg("Sure?", mtConfirmation, {mbYes, mbNo}, 0), mrNo);
    user.Finish();
  }
  {
    std::string value = "old";
    TScriptedUser user(TScript().Expect("Edit", "Text", "old").AnswerInput("new"));
    EXPECT_TRUE(InputQuery("Title", "Prompt", value));
    EXPECT_EQ(value, "new");
    user.Finish();
  }
  {
    std::string value = "old";
    TScriptedUser user(TScript().AnswerInput("typed").CancelInput());
    EXPECT_TRUE(InputQuery("Title", "Prompt", value));
    EXPECT_FALSE(InputQuery("Title", "Prompt", value));
    EXPECT_EQ(value, "typed");
    user.Finish();
  }
  EXPECT_EQ(Application->ComponentCount(), 0);
}

// Escape answers Cancel where there is one: No beside Cancel would drop what Cancel keeps.
// Buttons captioned by the caller are answered by their caption and return their kind's result.
TEST(ScriptedUserOnPlatform, MessageBoxEscapeAndOwnCaptions) {
  // Escape picks Cancel when present, otherwise No, otherwise OK.
  const struct {
    TMsgDlgButtons buttons;
    int escape;
  } kCases[] = {
      {{mbYes, mbNo, mbCancel}, mrCancel}, {{mbYes, mbNo}, mrNo}, {{mbOK}, mrOk}, {{mbOK, mbCancel}, mrCancel}};
  for (const auto& c : kCases) {
    TScriptedUser user(TScript().Key("Escape"));
    EXPECT_EQ(MessageDlg("Sure?", mtConfirmation, c.buttons, 0), c.escape);
    user.Finish();
  }
  // Buttons with caller captions are found by their caption without the ampersand and still return
  // their kind's result: Save gives mrYes and Discard gives mrNo.
  const std::vector<TMsgDlgCaption> captions{{mbYes, "&Save"}, {mbNo, "&Discard"}};
  for (const auto& [answer, result] : {std::pair{"Save", mrYes}, {"Discard", mrNo}, {"Cancel", mrCancel}}) {
    TScriptedUser user(TScript().Expect("Save", "Caption", "&Save").AnswerMessage(answer));
    EXPECT_EQ(MessageDlg("Save first?", mtConfirmation, {mbYes, mbNo, mbCancel}, 0, captions), result);
    user.Finish();
  }
}

TEST(ScriptedUser, ParsesThePlainTextForm) {
  TScript s = TScript::Parse(
      "# a comment\n"
      "type \"a \\\"quoted\\\" word\"   # trailing comment\n"
      "type PassEdit \"x\\x41\\x4a\\t\\\\\"\n"
      "key enter\n"
      "menu \"&File\" \"E&xit\"\n"
      "answer input cancel\n"
      "\n"
      "expect OK Enabled \"True\"\n");
  ASSERT_EQ(s.Steps.size(), 6u);
  EXPECT_EQ(s.Steps[0].Args, (std::vector<std::string>{"a \"quoted\" word"}));
  EXPECT_EQ(s.Steps[1].Args, (std::vector<std::string>{"PassEdit", "xAJ\t\\"}));
  EXPECT_EQ(s.Steps[2].Line, 4);
  EXPECT_EQ(s.Steps[3].Args.size(), 2u);
  EXPECT_EQ(s.Steps[5].Describe(), "expect OK Enabled \"True\"");
}

// Columns are 1-based and point at the backslash. In type "ab\x4G" the quote is column 6 and a and
// b are 7 and 8, so the backslash is column 9.
TEST(ScriptedUser, BadScriptsNameTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"click OK\nfrobnicate\n", "line 2"},
      {"type \"unterminated\n", "line 1"},
      {"\n\nkey Hyper\n", "unknown key 'Hyper'"},
      {"close now\n", "line 1: wrong number of arguments"},
      {"click\n", "line 1: wrong number of arguments"},
      // \x takes exactly two hex digits; the column is that of the backslash.
      {"type \"\\xZZ\"\n", "line 1, column 7: \\x needs two hex digits"},
      {"type \"\\x-1\"\n", "line 1, column 7: \\x needs two hex digits"},
      {"type \"\\x+4\"\n", "line 1, column 7: \\x needs two hex digits"},
      {"type \"\\x 9\"\n", "line 1, column 7: \\x needs two hex digits"},
      {"type \"ab\\x4G\"\n", "line 1, column 9: \\x needs two hex digits"},
      {"\ntype \"\\x4", "line 2, column 7: \\x needs two hex digits"},
      {"type \"\\q\"\n", "line 1, column 7: unknown escape \\q"},
  };
  for (auto [text, mentions] : cases) {
    SCOPED_TRACE(text);
    try {
      TScript::Parse(text);
      ADD_FAILURE() << "parsed";
    } catch (const EScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(mentions), std::string::npos) << e.what();
    }
  }
}

// On the headless platform, a modal form with no script throws instead of waiting for input, and
// it is not left shown.
TEST(ScriptedUser, NoScriptOnHeadlessFailsInsteadOfHanging) {
  if (CurrentPlatform().Name() != "headless") GTEST_SKIP();
  std::unique_ptr<TForm> form(new TForm(Application));
  form->SetCaption("Lonely");
  EXPECT_THROW(form->ShowModal(), EScriptError);
  EXPECT_FALSE(form->IsShown());
}
