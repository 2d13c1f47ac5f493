/*
 * Drives TKELPasswordDlg through whole Execute calls with a scripted user and checks which events
 * it raises and in what order. After every run, the global Passform must be cleared and the
 * Application must own no components. EventLog turns each handler into a named entry, WrongAttempt
 * and Append build the expected sequences, and RunDialog wraps Execute with the clean-up checks.
 * Further groups check the window SetupForm builds, the captions taken from a string table, how
 * the component is written to and read from form files, the Password/Scramble pair, and the
 * SecretEquals and WipeSecret helpers.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "KELDialogs.h"
#include "host/formfiles/FormFiles.h"
#include "host/scripting/ScriptedUser.h"
#include "host/system/SysCalls.h"
#include "tests/scripted_run.h"

using namespace kel;

namespace {

// Records the component's events in order, with what the window looked like when each fired.
struct EventLog {
  // Entries appear in the order the handlers fired; tests compare the whole vector, so an extra,
  // missing or reordered event fails.
  std::vector<std::string> events;

  void Attach(TKELPasswordDlg& dlg) {
    // Builds the handler for each event that takes only a Sender; every handler checks that the
    // Sender is the component itself, not the window.
    auto note = [this, &dlg](const char* name) {
      return [this, &dlg, name](TObject* Sender) {
        EXPECT_EQ(Sender, &dlg) << name;
        events.push_back(name);
      };
    };
    dlg.SetOnOk(note("OnOk"));
    dlg.SetOnWrongPassword(note("OnWrongPassword"));
    dlg.SetOnCancel(note("OnCancel"));
    // The entry gains "(visible)" when the window is still shown, so an expected plain
    // "OnRightPassword" proves the window was hidden first.
    dlg.SetOnRightPassword([this, &dlg](TObject* Sender) {
      EXPECT_EQ(Sender, &dlg);
      events.push_back(Passform->IsShown() ? "OnRightPassword(visible)" : "OnRightPassword");
    });
    // The count goes into the entry, so each step of the countdown is checked by value.
    dlg.SetOnRetry([this, &dlg](TObject* Sender, int RetriesLeft) {
      EXPECT_EQ(Sender, &dlg);
      events.push_back("OnRetry(" + std::to_string(RetriesLeft) + ")");
    });
    dlg.SetAfterRetries([this, &dlg](TObject* Sender) {
      EXPECT_EQ(Sender, &dlg);
      // The window has been told to close before this runs.
      events.push_back(Passform->ModalResult() != mrNone ? "AfterRetries" : "AfterRetries(not closing)");
    });
  }
};

// A wrong attempt always gives OnOk and OnWrongPassword, then OnRetry with the retries still left,
// or AfterRetries on the last one. For example, the first of 3 allowed attempts gives OnRetry(2).
std::vector<std::string> WrongAttempt(int retriesLeft) {
  std::vector<std::string> out{"OnOk", "OnWrongPassword"};
  out.push_back(retriesLeft > 0 ? "OnRetry(" + std::to_string(retriesLeft) + ")" : "AfterRetries");
  return out;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Checks that the form a script step receives is a TPasswordForm and is the one the global
// Passform points at.
TPasswordForm& Window(TForm& f) {
  auto* pf = dynamic_cast<TPasswordForm*>(&f);
  EXPECT_NE(pf, nullptr);
  EXPECT_EQ(pf, Passform);
  return *pf;
}

// Runs Execute with the script; checks that the window is gone and the script used up.
bool RunDialog(TKELPasswordDlg& dlg, TScript script) {
  // RunScripted plays the script as the user's input while Execute runs its modal loop.
  const bool result = RunScripted(std::move(script), [&] { return dlg.Execute(); });
  // Whatever way Execute ended, the window must be destroyed and the global pointer reset.
  EXPECT_EQ(Passform, nullptr);
  EXPECT_EQ(Application->ComponentCount(), 0);
  return result;
}

}  // namespace

// --- Attempts -------------------------------------------------------------------------------

TEST(PasswordDialog, WrongAttemptsUseUpTheRetries) {
  // NoOfRetries 0 behaves like 1; 255 allows 255 attempts and counts down from 254.
  for (int retries : {3, 0, 1, 255}) {
    SCOPED_TRACE("NoOfRetries " + std::to_string(retries));
    TKELPasswordDlg dlg(nullptr);
    dlg.SetPassword("abc");
    dlg.SetNoOfRetries(static_cast<uint8_t>(retries));
    EventLog log;
    log.Attach(dlg);
    // Zero retries still allows one attempt. Because retriesLeft is attempts - k, 255 allows 255
    // attempts counting 254 down to 0, and the last one gives AfterRetries.
    const int attempts = std::max(retries, 1);
    TScript script;
    std::vector<std::string> expected;
    for (int k = 1; k <= attempts; ++k) {
      // Runs before each attempt is typed, so the window's reset between attempts is checked too.
      script.Call([k](TForm& f) {
        TPasswordForm& w = Window(f);
        // Each attempt starts with an empty edit that has the focus and a disabled OK button.
        EXPECT_EQ(w.Attempt(), k);
        EXPECT_EQ(w.PassEdit->Text(), "");
        EXPECT_TRUE(w.PassEdit->Focused());
        EXPECT_FALSE(w.BitBtn1->Enabled());
      });
      script.Type("wrong" + std::to_string(k)).Key("Enter");
      Append(expected, WrongAttempt(attempts - k));
    }
    // Execute returns false once every attempt has failed.
    EXPECT_FALSE(RunDialog(dlg, std::move(script)));
    EXPECT_EQ(log.events, expected);
  }
}

TEST(PasswordDialog, RightPasswordIsAcceptedOnAnyAttempt) {
  // Accepted on the first, a middle and the last allowed attempt; hidden before OnRightPassword.
  for (int wrongFirst : {0, 1, 2}) {
    SCOPED_TRACE(std::to_string(wrongFirst) + " wrong attempts first");
    TKELPasswordDlg dlg(nullptr);
    dlg.SetPassword("abc");
    EventLog log;
    log.Attach(dlg);
    TScript script;
    std::vector<std::string> expected;
    for (int k = 1; k <= wrongFirst; ++k) {
      script.Type("nope").Key("Enter");
      // Three retries by default, so the k-th wrong attempt leaves 3 - k, first 2 and then 1.
      Append(expected, WrongAttempt(3 - k));
    }
    script.Type("abc").Key("Enter");
    Append(expected, {"OnOk", "OnRightPassword"});
    EXPECT_TRUE(RunDialog(dlg, std::move(script)));
    EXPECT_EQ(log.events, expected);
  }
}

TEST(PasswordDialog, ClickingOkCountsLikeEnter) {
  TKELPasswordDlg dlg(nullptr);
  dlg.SetPassword("abc");
  EventLog log;
  log.Attach(dlg);
  // Clicking the button takes the same path as Enter: the wrong "abd" leaves 2 retries, and "abc"
  // is then accepted.
  EXPECT_TRUE(RunDialog(dlg, TScript().Type("abd").Click("BitBtn1").Type("abc").Click("BitBtn1")));
  std::vector<std::string> expected = WrongAttempt(2);
  Append(expected, {"OnOk", "OnRightPassword"});
  EXPECT_EQ(log.events, expected);
}

TEST(PasswordDialog, ComparisonIsExactAndCaseSensitive) {
  struct Case {
    std::string password, typed;
    bool right;
  };
  const Case cases[] = {
      {"Secret", "Secret", true},       {"Secret", "secret", false},       {"Secret", "SECRET", false},
      {"Secret", "Secre", false},       {"Secret", "Secrets", false},      {"Secret", " Secret", false},
      {"\xE9t\xE9", "\xE9t\xE9", true}, {"\xE9t\xE9", "\xC9T\xC9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password + " / " + c.typed);
    TKELPasswordDlg dlg(nullptr);
    dlg.SetPassword(c.password);
    // With one retry, a single wrong guess ends the dialog at once, which matches WrongAttempt(0).
    dlg.SetNoOfRetries(1);
    EventLog log;
    log.Attach(dlg);
    // The return value of Execute and the logged events must both agree with the case's expected
    // result.
    EXPECT_EQ(RunDialog(dlg, TScript().Type(c.typed).Key("Enter")), c.right);
    EXPECT_EQ(log.events, c.right ? (std::vector<std::string>{"OnOk", "OnRightPassword"}) : WrongAttempt(0));
  }
}

// --- Other ways out -------------------------------------------------------------------------

TEST(PasswordDialog, CancelRaisesOnCancelOnly) {
  for (bool afterWrongAttempt : {false, true}) {
    TKELPasswordDlg dlg(nullptr);
    dlg.SetPassword("abc");
    EventLog log;
    log.Attach(dlg);
    TScript script;
    std::vector<std::string> expected;
    if (afterWrongAttempt) {
      script.Type("x").Key("Enter");
      Append(expected, WrongAttempt(2));
    }
    script.Type("abc").Click("BitBtn2");  // even with the right password typed
    // Cancel raises only OnCancel, with no OnOk before it.
    expected.push_back("OnCancel");
    EXPECT_FALSE(RunDialog(dlg, std::move(script)));
    EXPECT_EQ(log.events, expected);
  }
}

TEST(PasswordDialog, CloseBoxRaisesNoEvent) {
  TKELPasswordDlg dlg(nullptr);
  dlg.SetPassword("abc");
  EventLog log;
  log.Attach(dlg);
  // Closing the window with the right text typed neither checks the text nor raises an event.
  EXPECT_FALSE(RunDialog(dlg, TScript().Type("abc").Close()));
  EXPECT_TRUE(log.events.empty());
}

TEST(PasswordDialog, EscapeDoesNothingOfItsOwn) {
  // No button is the cancel button.
  TKELPasswordDlg dlg(nullptr);
  EventLog log;
  log.Attach(dlg);
  EXPECT_FALSE(
      RunDialog(dlg, TScript().Key("Escape").Call([](TForm& f) { EXPECT_EQ(f.ModalResult(), mrNone); }).Close()));
  EXPECT_TRUE(log.events.empty());
}

// --- The Enter key --------------------------------------------------------------------------

TEST(PasswordDialog, EnterOnAnEmptyEditRunsOkEvenThoughOkIsDisabled) {
  // Empty Password: the empty text is right. Non-empty Password: it is a wrong attempt.
  struct Case {
    std::string password;
    bool result;
    std::vector<std::string> events;
  };
  // The wrong attempt leaves the dialog open with 2 retries, so the script clicks Cancel to end
  // it, which adds OnCancel.
  std::vector<std::string> wrongThenCancel = WrongAttempt(2);
  wrongThenCancel.push_back("OnCancel");
  const Case cases[] = {{"", true, {"OnOk", "OnRightPassword"}}, {"abc", false, wrongThenCancel}};
  for (const auto& c : cases) {
    SCOPED_TRACE("Password \"" + c.password + "\"");
    TKELPasswordDlg dlg(nullptr);
    dlg.SetPassword(c.password);
    EventLog log;
    log.Attach(dlg);
    TScript script;
    // OK is disabled while the edit is empty, yet Enter in the edit still runs OK's handler
    // through the edit's OnKeyPress.
    script.Call([](TForm& f) { EXPECT_FALSE(Window(f).BitBtn1->Enabled()); }).Key("Enter");
    // Only the wrong-attempt case leaves the dialog open, so only it needs the Cancel click.
    if (!c.result) script.Click("BitBtn2");
    EXPECT_EQ(RunDialog(dlg, std::move(script)), c.result);
    EXPECT_EQ(log.events, c.events);
  }
}

TEST(PasswordDialog, OkFollowsTheTextOfThePasswordEdit) {
  TKELPasswordDlg dlg(nullptr);
  // Makes a script step that checks OK's enabled state at that point in the script.
  auto okEnabled = [](bool want) { return [want](TForm& f) { EXPECT_EQ(Window(f).BitBtn1->Enabled(), want); }; };
  EXPECT_FALSE(RunDialog(dlg, TScript()
                                  .Call(okEnabled(false))
                                  .Type("a")
                                  .Call(okEnabled(true))
                                  .Key("Backspace")
                                  .Call(okEnabled(false))
                                  .Type("b")
                                  .Call([](TForm& f) { Window(f).PassEdit->SetText(""); })
                                  .Call(okEnabled(false))
                                  .Close()));
}

TEST(PasswordDialog, ClickingTheDisabledOkFailsAndStillFreesTheWindow) {
  // A person cannot click a disabled button; the failure leaves nothing behind.
  TKELPasswordDlg dlg(nullptr);
  EventLog log;
  log.Attach(dlg);
  // Uses a scripted user directly instead of RunDialog, so the script error can be caught here.
  TScriptedUser user(TScript().Click("BitBtn1"));
  try {
    dlg.Execute();
    ADD_FAILURE() << "the click should have failed";
  } catch (const EScriptError& e) {
    // The error message has to name the disabled button.
    EXPECT_NE(std::string(e.what()).find("BitBtn1 is disabled"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(Passform, nullptr);
  EXPECT_EQ(Application->ComponentCount(), 0);
}

TEST(PasswordDialog, AnExceptionFromAHandlerFreesTheWindow) {
  TKELPasswordDlg dlg(nullptr);
  dlg.SetPassword("abc");
  // The exception leaves Execute unchanged, and the window is freed anyway.
  dlg.SetOnRightPassword([](TObject*) { throw EInvalidOperation("handler failed"); });
  TScriptedUser user(TScript().Type("abc").Key("Enter"));
  EXPECT_THROW(dlg.Execute(), EInvalidOperation);
  EXPECT_EQ(Passform, nullptr);
  EXPECT_EQ(Application->ComponentCount(), 0);
}

// --- Nested Execute -------------------------------------------------------------------------

TEST(PasswordDialog, NestedExecuteGetsItsOwnWindow) {
  // A handler of a running dialog runs another (and the same) dialog; each call keeps its own
  // window and attempt count, and the outer one carries on where it was.
  for (bool sameComponent : {false, true}) {
    SCOPED_TRACE(sameComponent ? "same component" : "another component");
    TKELPasswordDlg outer(nullptr), other(nullptr);
    TKELPasswordDlg& inner = sameComponent ? outer : other;
    outer.SetPassword("abc");
    other.SetPassword("abc");
    std::vector<std::string> log;
    TPasswordForm* outerWindow = nullptr;
    TPasswordForm* innerWindow = nullptr;
    // When inner is the same component, its wrong attempt raises outer's handler again; depth
    // tells that nested call apart so it only logs.
    int depth = 0;
    outer.SetOnWrongPassword([&](TObject*) {
      if (depth > 0) return log.push_back("inner wrong");
      ++depth;
      // Saved so the test can show that the global goes back to the outer window once the nested
      // Execute returns.
      TPasswordForm* before = Passform;
      log.push_back(std::string("nested ") + (inner.Execute() ? "True" : "False"));
      --depth;
      EXPECT_EQ(Passform, before);
    });
    outer.SetOnRetry([&](TObject*, int left) {
      log.push_back((depth ? "inner retry " : "outer retry ") + std::to_string(left));
      EXPECT_EQ(Passform, depth ? innerWindow : outerWindow);
    });
    TScript script;
    // One script serves both Execute calls in turn. "bad" in the outer window raises
    // OnWrongPassword, which starts the nested dialog, so the next step already sees the inner
    // window.
    script.Call([&](TForm& f) { outerWindow = &Window(f); }).Type("bad").Key("Enter").Call([&](TForm& f) {
      innerWindow = &Window(f);
      EXPECT_NE(innerWindow, outerWindow);
      EXPECT_EQ(innerWindow->Attempt(), 1);
      EXPECT_EQ(outerWindow->Attempt(), 1);
    });
    // In the same component, the inner wrong attempt logs "inner wrong" and then "inner retry 2"
    // on the inner window.
    if (sameComponent) script.Type("worse").Key("Enter");
    // "abc" ends the nested Execute with true, and control returns to the outer window, which
    // moves on to its second attempt.
    script.Type("abc").Key("Enter").Call([&](TForm& f) {
      EXPECT_EQ(&f, outerWindow);
      EXPECT_EQ(outerWindow->Attempt(), 2);
    });
    // The outer dialog then accepts "abc" on its second attempt, which makes the outer Execute
    // return true.
    script.Type("abc").Key("Enter");
    EXPECT_TRUE(RunDialog(outer, std::move(script)));
    std::vector<std::string> expected;
    if (sameComponent) expected = {"inner wrong", "inner retry 2"};
    // OnRetry for the outer attempt comes only after OnWrongPassword returns, so "outer retry 2"
    // follows "nested True".
    Append(expected, {"nested True", "outer retry 2"});
    EXPECT_EQ(log, expected);
  }
}

// --- The window -----------------------------------------------------------------------------

namespace {
struct Box {
  const char* name;
  int left, top, width, height;
};
// The layout table, against the client size W x H at the time SetupForm runs.
std::vector<Box> LayoutTable(int W, int H) {
  return {{"Bevel1", 10, 10, W - 20, H - 20}, {"FPasswordLabel", 16, 60, 55, 13}, {"FUserLabel", 16, 20, 57, 13},
          {"Image1", W - 55, 20, 32, 32},     {"PassEdit", 16, 76, 201, 24},      {"BitBtn1", 15, 104, 75, 25},
          {"BitBtn2", 94, 104, 75, 25},       {"UserEdit", 16, 36, 201, 24}};
}
}  // namespace

TEST(PasswordDialog, SetupFormBuildsTheLayoutTable) {
  // Sizes and a border style other than the component's defaults: the layout follows the
  // client area that they give.
  struct Case {
    int width, height;
    TFormBorderStyle border;
  };
  // The three border styles give different client areas, so the bevel and the image must follow
  // each one.
  for (const Case c : {Case{320, 200, bsDialog}, Case{451, 263, bsSizeable}, Case{300, 180, bsNone}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TKELPasswordDlg dlg(nullptr);
    dlg.SetFormWidth(c.width);
    dlg.SetFormHeight(c.height);
    dlg.SetBorderStyle(c.border);
    dlg.SetFormLeft(3);
    dlg.SetFormTop(4);
    TPasswordForm form(nullptr);
    dlg.SetFormProperties(&form);
    // Read before SetupForm, because the table is measured against the client size at that moment.
    const int W = form.ClientWidth(), H = form.ClientHeight();
    form.SetupForm();

    // SetupForm puts the window at 100, 100 whatever FormLeft and FormTop say.
    EXPECT_EQ(form.Left(), 100);
    EXPECT_EQ(form.Top(), 100);
    EXPECT_EQ(form.Width(), c.width);
    EXPECT_EQ(form.Height(), c.height);
    EXPECT_EQ(form.BorderIcons(), TBorderIcons{biSystemMenu});
    EXPECT_EQ(form.Color(), clBtnFace);
    // Creation order, and nothing else on the window.
    std::vector<std::string> names;
    // AllControls yields the controls in creation order, and the list has to match exactly.
    for (TControl* ctl : AllControls(form)) names.push_back(ctl->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Bevel1", "FPasswordLabel", "FUserLabel", "Image1", "PassEdit",
                                               "BitBtn1", "BitBtn2", "UserEdit"}));
    for (const Box& b : LayoutTable(W, H)) {
      TControl* ctl = FindControl(form, b.name);
      ASSERT_NE(ctl, nullptr) << b.name;
      EXPECT_EQ(ctl->BoundsRect(), (TRect{b.left, b.top, b.left + b.width, b.top + b.height})) << b.name;
      EXPECT_EQ(ctl->Owner(), &form) << b.name;
      EXPECT_EQ(ctl->Parent(), &form) << b.name;
    }
    EXPECT_EQ(static_cast<TBevel*>(FindControl(form, "Bevel1"))->Shape(), bsFrame);
    EXPECT_EQ(form.FPasswordLabel->Caption(), LoadResString(SPassword));
    EXPECT_EQ(form.FUserLabel->Caption(), LoadResString(SUsername));
    EXPECT_TRUE(form.FPasswordLabel->Transparent());
    EXPECT_TRUE(form.FUserLabel->Transparent());
    EXPECT_TRUE(form.Image1->Center());
    EXPECT_EQ(form.BitBtn1->Caption(), LoadResString(SOk));
    EXPECT_EQ(form.BitBtn2->Caption(), LoadResString(SCancel));
    EXPECT_TRUE(form.BitBtn1->Default());
    EXPECT_FALSE(form.BitBtn2->Default());
    EXPECT_FALSE(form.BitBtn1->Cancel());
    EXPECT_FALSE(form.BitBtn2->Cancel());
    // OK carries no modal result, so its handler decides whether the window closes; Cancel closes
    // the window directly with mrCancel.
    EXPECT_EQ(form.BitBtn1->ModalResult(), mrNone);
    EXPECT_EQ(form.BitBtn2->ModalResult(), mrCancel);
    EXPECT_EQ(form.PassEdit->TabOrder(), 0);
    EXPECT_EQ(form.BitBtn1->TabOrder(), 1);
    EXPECT_EQ(form.BitBtn2->TabOrder(), 2);
    EXPECT_EQ(form.UserEdit->TabOrder(), 3);
    EXPECT_TRUE(form.PassEdit->OnChange() && form.PassEdit->OnKeyPress());
    EXPECT_TRUE(form.UserEdit->OnChange() && form.UserEdit->OnKeyPress());
    EXPECT_TRUE(form.PassEdit->Secret());
    EXPECT_EQ(form.ActiveControl(), form.PassEdit);
  }
}

TEST(PasswordDialog, SetupFormWiresTheEditsToOk) {
  // Both edits drive OK from the password edit only; Enter in either runs OK's handler with
  // the window as Sender and leaves the key as it was.
  TPasswordForm form(nullptr);
  form.SetupForm();
  std::vector<TObject*> clicks;
  form.BitBtn1->SetOnClick([&](TObject* Sender) { clicks.push_back(Sender); });
  EXPECT_TRUE(form.BitBtn1->Enabled());  // until the first change
  // Any change in either edit sets OK from the password edit's text, which is still empty here.
  form.UserEdit->SetText("someone");
  EXPECT_FALSE(form.BitBtn1->Enabled());
  form.PassEdit->SetText("x");
  EXPECT_TRUE(form.BitBtn1->Enabled());
  form.UserEdit->SetText("");
  EXPECT_TRUE(form.BitBtn1->Enabled());
  form.PassEdit->SetText("");
  EXPECT_FALSE(form.BitBtn1->Enabled());
  for (TEdit* edit : {form.PassEdit, form.UserEdit}) {
    // Enter must reach OK's handler and keep its key value; any other key must neither change nor
    // click.
    char key = '\r';
    edit->OnKeyPress()(edit, key);
    EXPECT_EQ(key, '\r');
    key = 'a';
    edit->OnKeyPress()(edit, key);
    EXPECT_EQ(key, 'a');
  }
  // One click for each edit's Enter, with the window as Sender; the 'a' presses add none.
  EXPECT_EQ(clicks, (std::vector<TObject*>{&form, &form}));
}

TEST(PasswordDialog, TheShownWindowKeepsTheLayoutAndTheComponentsSettings) {
  TKELPasswordDlg dlg(nullptr);
  dlg.SetPasswordchar('*');
  dlg.Fonts()->SetSize(11);
  dlg.Fonts()->SetStyle({fsBold});
  // Small bitmaps of distinct sizes with one coloured pixel, so the copies on the buttons can be
  // told apart.
  TBitmap ok, cancel;
  ok.SetSize(2, 1);
  ok.SetPixel(1, 0, 0x00FF00);
  cancel.SetSize(1, 3);
  cancel.SetPixel(0, 2, 0xFF0000);
  dlg.SetGlyphOk(&ok);
  dlg.SetGlyphCancel(&cancel);
  bool checked = false;
  EXPECT_FALSE(RunDialog(dlg, TScript()
                                  .Call([&](TForm& f) {
                                    TPasswordForm& w = Window(f);
                                    EXPECT_EQ(w.Caption(), LoadResString(SEnterPassword));
                                    EXPECT_EQ(w.Width(), 320);
                                    EXPECT_EQ(w.Height(), 200);
                                    EXPECT_EQ(w.BorderStyle(), bsDialog);
                                    // Centred on the screen.
                                    EXPECT_EQ(w.Left(), (Screen->Width() - 320) / 2);
                                    EXPECT_EQ(w.Top(), (Screen->Height() - 200) / 2);
                                    for (const Box& b : LayoutTable(w.ClientWidth(), w.ClientHeight())) {
                                      TControl* ctl = FindControl(w, b.name);
                                      EXPECT_EQ(ctl->Left(), b.left) << b.name;
                                      EXPECT_EQ(ctl->Top(), b.top) << b.name;
                                      // Labels size themselves, so only their position and their
                                      // text width are compared.
                                      if (dynamic_cast<TLabel*>(ctl)) {
                                        // Auto-sized to the caption in the window's font.
                                        EXPECT_EQ(ctl->Width(), ctl->TextExtent(ctl->Caption()).cx) << b.name;
                                        continue;
                                      }
                                      EXPECT_EQ(ctl->Width(), b.width) << b.name;
                                      EXPECT_EQ(ctl->Height(), b.height) << b.name;
                                    }
                                    // The user-name row exists on the window but is hidden in the
                                    // password dialog.
                                    EXPECT_FALSE(w.FUserLabel->Visible());
                                    EXPECT_FALSE(w.UserEdit->Visible());
                                    EXPECT_TRUE(w.PassEdit->Focused());
                                    EXPECT_FALSE(w.BitBtn1->Enabled());
                                    EXPECT_TRUE(w.BitBtn2->Enabled());
                                    // Copies of the component's font and glyphs, not the objects.
                                    EXPECT_EQ(*w.Font(), *dlg.Fonts());
                                    EXPECT_NE(w.Font(), dlg.Fonts());
                                    EXPECT_EQ(*w.PassEdit->Font(), *dlg.Fonts());
                                    EXPECT_EQ(*w.BitBtn1->Font(), *dlg.Fonts());
                                    EXPECT_EQ(w.BitBtn1->Glyph()->Pixels(), ok.Pixels());
                                    EXPECT_EQ(w.BitBtn1->Glyph()->Width(), 2);
                                    EXPECT_EQ(w.BitBtn2->Glyph()->Pixels(), cancel.Pixels());
                                    EXPECT_EQ(w.BitBtn2->Glyph()->Height(), 3);
                                    ASSERT_NE(w.Image1->Picture()->Graphic(), nullptr);
                                    // Image1 shows the application's icon.
                                    EXPECT_EQ(w.Image1->Picture()->Graphic()->Pixels(), Application->Icon()->Pixels());
                                    EXPECT_EQ(w.PassEdit->PasswordChar(), '*');
                                    checked = true;
                                  })
                                  .Type("abc")
                                  .Call([](TForm& f) { EXPECT_EQ(Window(f).PassEdit->DisplayText(), "***"); })
                                  .Close()));
  // Makes sure the checking step actually ran.
  EXPECT_TRUE(checked);
  // The component kept its own objects.
  EXPECT_EQ(dlg.GlyphOk()->Pixels(), ok.Pixels());
  // The component still holds its own copy of the glyph, not the caller's bitmap.
  EXPECT_NE(dlg.GlyphOk(), &ok);
}

TEST(PasswordDialog, PasswordcharZeroShowsTheTypedText) {
  TKELPasswordDlg dlg(nullptr);
  // The default character is zero, and the edit then shows the typed text plainly.
  EXPECT_EQ(dlg.Passwordchar(), '\0');
  EXPECT_FALSE(RunDialog(dlg, TScript()
                                  .Type("open")
                                  .Call([](TForm& f) {
                                    EXPECT_EQ(Window(f).PassEdit->PasswordChar(), '\0');
                                    EXPECT_EQ(Window(f).PassEdit->DisplayText(), "open");
                                  })
                                  .Close()));
}

TEST(PasswordDialog, FormLeftAndFormTopHaveNoEffect) {
  // Designed placement puts the window at 100, 100; centring ignores both as well.
  for (TPosition pos : {poDesigned, poScreenCenter}) {
    TKELPasswordDlg dlg(nullptr);
    dlg.SetPosition(pos);
    dlg.SetFormLeft(7);
    dlg.SetFormTop(9);
    dlg.SetFormWidth(300);
    dlg.SetFormHeight(180);
    TPoint at;
    EXPECT_FALSE(RunDialog(dlg, TScript().Call([&](TForm& f) { at = {f.Left(), f.Top()}; }).Close()));
    const TPoint want =
        pos == poDesigned ? TPoint{100, 100} : TPoint{(Screen->Width() - 300) / 2, (Screen->Height() - 180) / 2};
    EXPECT_EQ(at, want);
  }
}

TEST(PasswordDialog, SoundPlaysBeforeTheWindowIsCreated) {
  TKELPasswordDlg dlg(nullptr);
  dlg.SetSound(bCriticalStop);
  // Clears the record so only the calls made between Execute starting and the window's first step
  // are seen; the beep must be the only one.
  ClearSysCalls();
  std::vector<std::string> seen;
  EXPECT_FALSE(RunDialog(dlg, TScript()
                                  .Call([&](TForm&) {
                                    for (auto& c : RecordedSysCalls()) seen.push_back(c.Json());
                                  })
                                  .Close()));
  EXPECT_EQ(seen, std::vector<std::string>{R"({"call":"MessageBeep","uType":16})"});
}

TEST(PasswordDialog, CaptionsComeFromTheStringTable) {
  // The window's texts: caption, OK, Cancel, the password label and the user-name label.
  auto shownCaptions = [](TKELPasswordDlg& dlg) {
    std::vector<std::string> captions;
    EXPECT_FALSE(RunDialog(dlg, TScript()
                                    .Call([&](TForm& f) {
                                      TPasswordForm& w = Window(f);
                                      captions = {w.Caption(), w.BitBtn1->Caption(), w.BitBtn2->Caption(),
                                                  w.FPasswordLabel->Caption(), w.FUserLabel->Caption()};
                                    })
                                    .Close()));
    return captions;
  };
  TKELPasswordDlg plain(nullptr);
  EXPECT_EQ(plain.FormCaption(), "Please enter your password");
  EXPECT_EQ(shownCaptions(plain),
            (std::vector<std::string>{"Please enter your password", "Ok", "Cancel", "Password", "Username"}));
  // A language module replaces the texts of the window and the component's default caption.
  auto path = std::filesystem::temp_directory_path() / ("kel_pw_" + std::to_string(::getpid()) + ".strings");
  {
    std::ofstream out(path);
    // Each line holds a numeric id and a quoted text. The user-name label's id is not in the file,
    // so it keeps its built-in text.
    out << "65521 \"Jawohl\"\n65522 \"Abbruch\"\n65524 \"Kennwort\"\n65526 \"Kennwort eingeben\"\n";
  }
  LoadLanguageModule(path.string());
  // The destructor unloads the module and deletes the file whenever the test body ends, so later
  // tests see the built-in texts.
  struct Unload {
    std::filesystem::path p;
    ~Unload() {
      UnloadLanguageModule();
      std::filesystem::remove(p);
    }
  } unload{path};
  TKELPasswordDlg dlg(nullptr);
  EXPECT_EQ(dlg.FormCaption(), "Kennwort eingeben");
  EXPECT_EQ(shownCaptions(dlg),
            (std::vector<std::string>{"Kennwort eingeben", "Jawohl", "Abbruch", "Kennwort", "Username"}));
}

TEST(PasswordDialog, ScriptFailuresNeverShowTheTypedPassword) {
  // A script that runs out, and a failed check of the edit's text: neither message has it.
  const TScript scripts[] = {TScript().Type("hunter2x"),
                             TScript().Type("hunter2x").Expect("PassEdit", "Text", "other")};
  for (const TScript& script : scripts) {
    TKELPasswordDlg dlg(nullptr);
    dlg.SetPassword("hunter2");
    TScriptedUser user(script);
    try {
      dlg.Execute();
      ADD_FAILURE() << "Execute should have failed";
    } catch (const EScriptError& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.find("hunter2"), std::string::npos) << msg;
      // The edit is described by its class and its length only.
      EXPECT_NE(msg.find("PassEdit (TEdit 8 characters, not shown"), std::string::npos) << msg;
    }
    EXPECT_EQ(Passform, nullptr);
    EXPECT_EQ(Application->ComponentCount(), 0);
  }
}

// --- Component ------------------------------------------------------------------------------

TEST(PasswordComponent, ConstructorValuesAndPublishedProperties) {
  TKELPasswordDlg dlg(nullptr);
  EXPECT_EQ(dlg.FormWidth(), 320);
  EXPECT_EQ(dlg.FormHeight(), 200);
  EXPECT_EQ(dlg.Position(), poScreenCenter);
  EXPECT_EQ(dlg.BorderStyle(), bsDialog);
  EXPECT_EQ(dlg.NoOfRetries(), 3);
  EXPECT_EQ(dlg.Password(), "");
  EXPECT_EQ(dlg.Scramble(), "");
  EXPECT_TRUE(dlg.GlyphOk()->Empty());
  EXPECT_TRUE(dlg.GlyphCancel()->Empty());
  EXPECT_EQ(*dlg.Fonts(), TFont());

  const TClassInfo& info = TKELPasswordDlg::StaticClass();
  std::vector<std::string> names;
  // Base-class properties come first, so the component's own 13 are expected as the tail of the
  // list, in declaration order.
  for (const TPropInfo* p : info.Properties()) names.push_back(p->Name);
  const std::vector<std::string> own{"Fonts",           "Passwordchar", "GlyphCancel", "GlyphOk", "OnRightPassword",
                                     "OnWrongPassword", "OnOk",         "OnCancel",    "OnRetry", "AfterRetries",
                                     "Scramble",        "Password",     "NoOfRetries"};
  ASSERT_GE(names.size(), own.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(own.size()), names.end()), own);
  EXPECT_EQ(info.FindProperty("Passwordchar")->Kind, TTypeKind::Char);
  EXPECT_EQ(info.FindProperty("NoOfRetries")->TypeName, "Byte");
  EXPECT_EQ(info.FindProperty("NoOfRetries")->OrdDefault, 3);
  // Passwordchar has no declared default, so it is always written.
  EXPECT_FALSE(info.FindProperty("Passwordchar")->OrdDefault.has_value());
  // FormWidth keeps the base's declared default, so the replaced value is written.
  EXPECT_FALSE(info.FindProperty("FormWidth")->IsDefault(dlg));

  // OnRetry traces with its parameter names.
  const TPropInfo* retry = info.FindProperty("OnRetry");
  EXPECT_EQ(retry->TypeName, "TKELOnRetry");
  std::string traced;
  // Bind attaches a tracer that receives the event name and each argument as a name and a JSON
  // text.
  retry->Bind(dlg, *retry, [&](const std::string& event, const std::vector<TEventArg>& args) {
    traced = event;
    for (auto& a : args) traced += " " + a.Name + "=" + a.Json;
  });
  dlg.SetName("PasswordDlg1");
  // Firing OnRetry directly shows the Sender traced by the component's Name.
  dlg.OnRetry()(&dlg, 2);
  EXPECT_EQ(traced, R"(OnRetry Sender="PasswordDlg1" RetriesLeft=2)");
}

TEST(PasswordComponent, FormFilesHoldEveryPropertyAndTheReplacedSize) {
  // 320 x 200 and the caption differ from the base's declared defaults, so they are written;
  // NoOfRetries 3 is its declared default; Passwordchar has none, so even #0 is written.
  TKELPasswordDlg dlg(nullptr);
  dlg.SetName("PasswordDlg1");
  const std::string plain = WriteComponent(dlg);
  for (const char* line : {"  FormCaption = 'Please enter your password'\n", "  FormWidth = 320\n",
                           "  FormHeight = 200\n", "  Passwordchar = #0\n"})
    EXPECT_NE(plain.find(line), std::string::npos) << line << " in\n" << plain;
  // NoOfRetries is at its default and Password and Scramble are empty, so none of them is written;
  // FormLeft and About must not appear either.
  for (const char* name : {"NoOfRetries", "Password", "Scramble", "FormLeft", "About"})
    EXPECT_EQ(plain.find(std::string("  ") + name + " ="), std::string::npos) << name << " in\n" << plain;

  // Both forms of the password are written, and either one read back alone gives the pair.
  dlg.SetPassword("abc");
  dlg.SetNoOfRetries(5);
  dlg.SetPasswordchar('*');
  const std::string text = WriteComponent(dlg);
  for (const char* line :
       {"  Scramble = #172#173#174\n", "  Password = 'abc'\n", "  NoOfRetries = 5\n", "  Passwordchar = '*'\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  // ReadComponent builds the class named in the text, and writing the copy must give the same text
  // back.
  std::unique_ptr<TComponent> copy(ReadComponent(text, nullptr));
  auto& back = static_cast<TKELPasswordDlg&>(*copy);
  EXPECT_EQ(back.Password(), "abc");
  EXPECT_EQ(back.NoOfRetries(), 5);
  EXPECT_EQ(back.FormWidth(), 320);
  EXPECT_EQ(WriteComponent(back), text);
  TKELPasswordDlg fromScramble(nullptr);
  // Reading Scramble alone sets Password as well.
  ReadComponentInto("object TKELPasswordDlg\n  Scramble = #172#173#174\nend\n", fromScramble);
  EXPECT_EQ(fromScramble.Password(), "abc");
}

TEST(PasswordComponent, SettersCopyFontsAndGlyphs) {
  TKELPasswordDlg dlg(nullptr);
  TFont font;
  font.SetName("Serif");
  font.SetSize(14);
  dlg.SetFont(&font);
  font.SetSize(20);  // the component holds its own copy
  EXPECT_EQ(dlg.Fonts()->Size(), 14);
  EXPECT_EQ(dlg.Fonts()->Name(), "Serif");
  {
    TBitmap glyph;
    glyph.SetSize(3, 3);
    dlg.SetGlyphCancel(&glyph);
  }
  EXPECT_EQ(dlg.GlyphCancel()->Width(), 3);
}

// --- Password and Scramble ------------------------------------------------------------------

namespace {
// Each code is cast to char, so values above 127 become single raw bytes.
std::string Bytes(std::initializer_list<int> codes) {
  std::string s;
  for (int c : codes) s += static_cast<char>(c);
  return s;
}
}  // namespace

TEST(PasswordScramble, PasswordAndScrambleAreAMatchingPair) {
  struct Pair {
    std::string password, scramble;
  };
  // The same mapping applied byte by byte: 200 + 75 = 275 wraps to 19, 180 becomes 255, 181 wraps
  // to 0 and 255 becomes 74.
  const Pair pairs[] = {
      {"", ""},
      {"abc", Bytes({172, 173, 174})},
      {Bytes({200}), Bytes({19})},
      {Bytes({0}), Bytes({75})},
      {Bytes({180}), Bytes({255})},
      {Bytes({181}), Bytes({0})},
      {Bytes({255}), Bytes({74})},
      {Bytes({181, 200, 255, 0, 97}), Bytes({0, 19, 74, 75, 172})},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(JsonQuote(p.password));
    TKELPasswordDlg dlg(nullptr);
    // Sets the plain form and expects the scrambled one; the second component sets the scrambled
    // form and expects the plain one back.
    dlg.Setpassw(p.password);
    EXPECT_EQ(dlg.Scramble(), p.scramble);
    EXPECT_EQ(dlg.Password(), p.password);
    TKELPasswordDlg back(nullptr);
    back.Setscramble(p.scramble);
    EXPECT_EQ(back.Password(), p.password);
    EXPECT_EQ(back.Scramble(), p.scramble);
  }
}

TEST(PasswordScramble, EveryByteRoundTripsAndTheLaterWriteWins) {
  std::string all;
  // All 256 byte values, so the mapping and its inverse are checked over the whole range.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  TKELPasswordDlg dlg(nullptr);
  dlg.SetPassword(all);
  ASSERT_EQ(dlg.Scramble().size(), 256u);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(static_cast<uint8_t>(dlg.Scramble()[static_cast<size_t>(c)]), (c + 75) % 256);
  // Writing either property with its own current value must leave the password unchanged.
  dlg.SetScramble(dlg.Scramble());  // writing a property with its own value
  EXPECT_EQ(dlg.Password(), all);
  dlg.SetPassword(dlg.Password());
  EXPECT_EQ(dlg.Password(), all);

  dlg.SetPassword("first");
  // The two properties hold one value, so the later write decides which password is in force.
  dlg.SetScramble(TKELPasswordDlg::ScrambleText("second"));
  EXPECT_EQ(dlg.Password(), "second");
  dlg.SetPassword("third");
  EXPECT_EQ(dlg.Scramble(), TKELPasswordDlg::ScrambleText("third"));
}

TEST(PasswordScramble, OnlyPasswordTakesPartInTheComparison) {
  // Set through Scramble, the plain form is what the user types.
  TKELPasswordDlg dlg(nullptr);
  dlg.SetScramble(TKELPasswordDlg::ScrambleText("pin"));
  // Typing the scrambled text is a wrong attempt, so the script then cancels; the second run types
  // the plain text and is accepted.
  EXPECT_FALSE(RunDialog(dlg, TScript().Type(dlg.Scramble()).Key("Enter").Click("BitBtn2")));
  EXPECT_TRUE(RunDialog(dlg, TScript().Type("pin").Key("Enter")));
}

// --- Secrets --------------------------------------------------------------------------------

TEST(PasswordSecret, SecretEqualsComparesBytesAndLength) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  // The cases cover different lengths, embedded zero bytes, high bytes and long strings, and each
  // pair is also checked in reverse order.
  const Case cases[] = {
      {"", "", true},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"abc", "xbc", false},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"", "a", false},
      {std::string("a\0", 2), "a", false},  // a trailing zero byte is not the end
      {std::string("a\0b", 3), std::string("a\0b", 3), true},
      {std::string("a\0b", 3), std::string("a\0c", 3), false},
      {"\xFF\x80", "\xFF\x80", true},
      {"\xFF\x80", "\x7F\x80", false},
      {std::string(1000, 'x'), std::string(1000, 'x'), true},
      {std::string(1000, 'x'), std::string(999, 'x') + "y", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SecretEquals(c.a, c.b), c.equal) << JsonQuote(c.a) << " vs " << JsonQuote(c.b);
    EXPECT_EQ(SecretEquals(c.b, c.a), c.equal) << JsonQuote(c.b) << " vs " << JsonQuote(c.a);
  }
}

TEST(PasswordSecret, WipeSecretZeroesTheWholeBuffer) {
  std::string s(100, 'p');
  s.resize(10);  // the old characters remain in the buffer beyond the size
  const char* buffer = s.data();
  // The capacity and the buffer pointer are taken before the wipe. The loop then checks that
  // WipeSecret keeps the same buffer and zeroes every byte of its capacity, not only the 10 in
  // use.
  const size_t capacity = s.capacity();
  WipeSecret(s);
  EXPECT_TRUE(s.empty());
  ASSERT_EQ(s.data(), buffer);
  for (size_t i = 0; i < capacity; ++i) ASSERT_EQ(buffer[i], '\0') << i;
}
