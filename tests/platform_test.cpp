// A small form built in code, driven by the scripted user on whichever platform the tests run
// on: on Qt every step is a real input event to a real widget, so the events the model raises
// and their order must be the same as on the headless platform.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "host/controls/Buttons.h"
#include "host/controls/ExtCtrls.h"
#include "host/controls/Menus.h"
#include "host/controls/StdCtrls.h"
#include "host/dialogs/Dialogs.h"
#include "host/scripting/ScriptedUser.h"
#include "tests/scripted_run.h"
#include "tests/test_form.h"

#ifdef KEL_HAVE_QT
#include "platforms/qt/QtPlatform.h"
#endif

using namespace kel;

namespace {

// A dialog-style form whose handlers each append one entry to log, so a test can compare the exact
// order of model events. The first string given to Add is the name a script uses to find the
// control, as in Click("Remember").
struct SmallForm : TestForm {
  TLabel* label;
  TEdit* edit;
  TCheckBox* check;
  TButton* ok;
  TButton* cancel;
  std::vector<std::string> log;

  SmallForm() {
    form->SetCaption("Small form");
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons({biSystemMenu});
    form->SetBounds(100, 80, 320, 200);
    label = Add<TLabel>("Prompt", 8, 8, 60, 13);
    // The '&' marks the accelerator; the Qt peer test expects the label to show "Name:" without
    // it.
    label->SetCaption("&Name:");
    edit = Add<TEdit>("Edit", 8, 28, 200, 21);
    check = Add<TCheckBox>("Remember", 8, 60, 120, 17);
    check->SetCaption("Remember me");
    ok = Add<TButton>("OK", 150, 120, 75, 25);
    ok->SetCaption("OK");
    // As the default button, OK is clicked by Enter, and its modal result ends ShowModal with
    // mrOk. Cancel does the same for Escape and mrCancel.
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel = Add<TButton>("Cancel", 232, 120, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    // Enter is logged as "#13" and Backspace as "#8" so the log stays readable. The key arrives by
    // reference, so a handler may change or swallow it.
    edit->SetOnKeyPress([this](TObject*, char& key) {
      log.push_back(std::string("press ") + (key == '\r' ? "#13" : key == 8 ? "#8" : std::string(1, key)));
    });
    // Logs the edit's text as it stands after the change.
    edit->SetOnChange([this](TObject*) { log.push_back("change " + edit->Text()); });
    ok->SetOnClick([this](TObject*) { log.push_back("click OK"); });
    cancel->SetOnClick([this](TObject*) { log.push_back("click Cancel"); });
    check->SetOnClick([this](TObject*) { log.push_back(std::string("check ") + (check->Checked() ? "on" : "off")); });
    // Every expected log ends with "close", however the form was dismissed.
    form->SetOnClose([this](TObject*, TCloseAction&) { log.push_back("close"); });
  }

  // Hands the script to RunScripted together with a call to ShowModal, and returns what that
  // returns.
  TModalResult Run(TScript script) {
    return RunScripted(std::move(script), [&] { return form->ShowModal(); });
  }
};

bool OnQt() { return CurrentPlatform().Name() == "qt"; }

using Log = std::vector<std::string>;

}  // namespace

TEST(FormOnPlatform, TypingRaisesKeyPressThenChangePerCharacter) {
  SmallForm f;
  // Replaces the constructor's handler. Typing "axb" logs press a, change a, then press x with no
  // change, then press b, change ab. Backspace gives press #8, change a, and "C d" brings the text
  // to "aC d".
  f.edit->SetOnKeyPress([&](TObject*, char& key) {
    f.log.push_back(std::string("press ") + (key == 8 ? "#8" : std::string(1, key)));
    if (key == 'x') key = 0;  // swallowed: no change follows
  });
  EXPECT_EQ(f.Run(TScript().Type("Edit", "axb").Key("Backspace").Type("C d").Click("OK")), mrOk);
  EXPECT_EQ(f.edit->Text(), "aC d");
  EXPECT_EQ(f.log, (Log{"press a", "change a", "press x", "press b", "change ab", "press #8", "change a", "press C",
                        "change aC", "press  ", "change aC ", "press d", "change aC d", "click OK", "close"}));
}

// The expected log has no "press #13" entry, so the edit's key press handler must not see the
// Enter that clicks OK.
TEST(FormOnPlatform, EnterClicksTheDefaultButtonOnceAndGoesNoFurther) {
  SmallForm f;
  EXPECT_EQ(f.Run(TScript().Type("hi").Key("Enter")), mrOk);
  EXPECT_EQ(f.log, (Log{"press h", "change h", "press i", "change hi", "click OK", "close"}));
}

TEST(FormOnPlatform, KeysOnAFocusedButtonOrCheckBox) {
  struct Case {
    const char* name;
    TScript script;
    TModalResult result;
    Log log;
  };
  // Each case runs on a fresh SmallForm, so focus and check state never carry over from one case
  // to the next. Closing by the close box gives mrCancel without clicking Cancel.
  std::vector<Case> cases{
      // Tab from the edit reaches the check box; Space toggles it; Tab, Tab to Cancel; Enter clicks it.
      {"space and enter on focused controls",
       TScript().Key("Tab").Key("Space").Key("Tab").Key("Tab").Key("Enter"),
       mrCancel,
       {"check on", "click Cancel", "close"}},
      {"escape clicks cancel", TScript().Key("Escape"), mrCancel, {"click Cancel", "close"}},
      {"close box", TScript().Close(), mrCancel, {"close"}},
      {"mouse on the check box, then OK",
       TScript().Click("Remember").Click("Remember").Click("OK"),
       mrOk,
       {"check on", "check off", "click OK", "close"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    SmallForm f;
    EXPECT_EQ(f.Run(c.script), c.result);
    EXPECT_EQ(f.log, c.log);
  }
}

// Escape only ends the run; the result is not checked, only the focus seen at each step.
TEST(FormOnPlatform, ClickingAControlThatTakesTheFocusMovesIt) {
  SmallForm f;
  bool checkFocused = false, editFocusedAgain = false;
  f.Run(TScript()
            .Click("Remember")
            .Call([&](TForm&) { checkFocused = f.check->Focused(); })
            .Click("Edit")
            .Call([&](TForm&) { editFocusedAgain = f.edit->Focused(); })
            .Key("Escape"));
  EXPECT_TRUE(checkFocused);
  EXPECT_TRUE(editFocusedAgain);
}

// The label, speed button and image take no focus, so the edit keeps it throughout. With group
// index 1 and AllowAllUp, the lone speed button goes down on the first click and up again on the
// second.
TEST(FormOnPlatform, ClicksReachControlsWithoutAWindowOfTheirOwn) {
  SmallForm f;
  auto* speed = f.Add<TSpeedButton>("Bold", 220, 28, 23, 22);
  speed->SetGroupIndex(1);
  speed->SetAllowAllUp(true);
  auto* image = f.Add<TImage>("Picture", 260, 8, 32, 32);
  f.label->SetOnClick([&](TObject*) { f.log.push_back("label"); });
  speed->SetOnClick([&](TObject*) { f.log.push_back(speed->Down() ? "down" : "up"); });
  image->SetOnClick([&](TObject*) { f.log.push_back("image"); });
  EXPECT_EQ(f.Run(TScript().Click("Prompt").Click("Bold").Click("Picture").Click("Bold").Key("Escape")), mrCancel);
  EXPECT_EQ(f.log, (Log{"label", "down", "image", "up", "click Cancel", "close"}));
  EXPECT_TRUE(f.edit->Focused());  // none of them takes the focus
}

// The message box opens inside OK's click handler and is answered there. Once the handler returns,
// OK's modal result still ends the form with mrOk.
TEST(FormOnPlatform, ABoxOpenedFromAClickIsAnsweredAndTheDialogGoesOn) {
  SmallForm f;
  f.ok->SetOnClick([&](TObject*) {
    f.log.push_back(MessageDlg("Sure?", mtConfirmation, {mbYes, mbNo}, 0) == mrYes ? "yes" : "no");
  });
  EXPECT_EQ(f.Run(TScript().Click("OK").AnswerMessage("Yes")), mrOk);
  EXPECT_EQ(f.log, (Log{"yes", "close"}));
}

// Items are chosen by caption without the '&'. Choosing the same item twice shows that the menu
// stays usable after the first choice.
TEST(FormOnPlatform, MenuItemsAreChosenByCaption) {
  SmallForm f;
  auto* menu = new TMainMenu(f.form.get());
  auto* file = new TMenuItem(menu);
  file->SetCaption("&File");
  auto* open = new TMenuItem(menu);
  open->SetCaption("&Open...");
  open->SetOnClick([&](TObject*) { f.log.push_back("open"); });
  file->Add(open);
  menu->Items()->Add(file);
  f.form->SetMenu(menu);
  EXPECT_EQ(f.Run(TScript().Menu({"File", "Open..."}).Menu({"File", "Open..."}).Key("Escape")), mrCancel);
  EXPECT_EQ(f.log, (Log{"open", "open", "click Cancel", "close"}));
}

// The scripted user lives for the whole test while ShowModal runs. The handler's exception must
// leave ShowModal, with the window hidden and its peer gone.
TEST(FormOnPlatform, AnExceptionInAHandlerLeavesShowModalAndFreesNothingTwice) {
  SmallForm f;
  f.ok->SetOnClick([](TObject*) { throw std::runtime_error("handler failed"); });
  TScriptedUser user(TScript().Click("OK"));
  EXPECT_THROW(f.form->ShowModal(), std::runtime_error);
  EXPECT_FALSE(f.form->IsShown());
  EXPECT_EQ(f.form->Peer(), nullptr);
}

// With no script, ShowModal must throw EScriptError rather than wait. The test is skipped on Qt
// with a real display, where a person could answer.
TEST(FormOnPlatform, AWindowWithNoOneToAnswerFailsInsteadOfWaiting) {
  if (OnQt() && std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) GTEST_SKIP() << "a person could answer here";
  SmallForm f;
  EXPECT_THROW(f.form->ShowModal(), EScriptError);
  EXPECT_FALSE(f.form->IsShown());
}

#ifdef KEL_HAVE_QT
namespace {
TRect Rect(const TControl& c) { return c.BoundsRect(); }
}  // namespace

// Failures are collected in a vector inside the script calls and reported together after the run,
// so every mismatch shows at once.
TEST(FormOnPlatform, PeersShowWhatTheModelHoldsBothWays) {
  if (!OnQt()) GTEST_SKIP() << "peers exist on the Qt platform";
  SmallForm f;
  f.edit->SetPasswordChar('*');
  auto* menu = new TMainMenu(f.form.get());
  auto* item = new TMenuItem(menu);
  item->SetCaption("&Help");
  menu->Items()->Add(item);
  std::vector<std::string> failures;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  // The form's peer is expected to cover the client area on screen: the form's position plus the
  // frame insets. Bounds of 100,80 with insets of 4 and 30 put the client origin at 104,110. Each
  // control's peer must match the model's BoundsRect.
  auto checkGeometry = [&](const std::string& when) {
    const TFrameInsets fr = f.form->Frame();
    const TRect client{f.form->Left() + fr.Left, f.form->Top() + fr.Top,
                       f.form->Left() + fr.Left + f.form->ClientWidth(),
                       f.form->Top() + fr.Top + f.form->ClientHeight()};
    expect(InspectQtPeer(*f.form).Bounds == client, when + ": form client area");
    for (TControl* c : AllControls(*f.form)) expect(InspectQtPeer(*c).Bounds == Rect(*c), when + ": " + c->Name());
  };
  f.Run(TScript()
            .Call([&](TForm&) {
              checkGeometry("without menu");
              expect(InspectQtPeer(*f.form).Text == "Small form", "title");
              expect(InspectQtPeer(*f.ok).Text == "OK", "button caption");
              expect(InspectQtPeer(*f.label).Text == "Name:", "label shows the caption without the accelerator mark");
              expect(InspectQtPeer(*f.edit).Focused, "the first control in tab order has the Qt focus");
            })
            .Type("abc")
            .Call([&](TForm& form) {
              // The password character set earlier makes the peer show "***" while the model holds
              // "abc". Clearing it to 0 must let the peer show the real text.
              expect(InspectQtPeer(*f.edit).Text == "***", "password shown as its own character");
              expect(f.edit->Text() == "abc", "typed text reached the model");
              // These model changes are checked in the next Call, after the platform has had the
              // chance to update the peers, including geometry once the menu is attached.
              f.edit->SetPasswordChar(0);
              expect(InspectQtPeer(*f.edit).Text == "abc", "model text reaches the edit");
              f.edit->SetBounds(10, 30, 180, 23);
              f.label->SetVisible(false);
              f.ok->SetEnabled(false);
              f.check->SetChecked(true);
              f.check->SetFocus();
              form.SetCaption("Renamed");
              form.SetMenu(menu);
            })
            .Call([&](TForm&) {
              checkGeometry("with menu");
              expect(!InspectQtPeer(*f.label).Visible, "hidden label");
              expect(!InspectQtPeer(*f.ok).Enabled, "disabled button");
              expect(InspectQtPeer(*f.check).Checked, "checked box");
              expect(InspectQtPeer(*f.check).Focused, "focus moved by the model");
              expect(InspectQtPeer(*f.form).Text == "Renamed", "new title");
            })
            .Close());
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
  // After Close the form's Qt window no longer exists.
  EXPECT_FALSE(InspectQtPeer(*f.form).Exists);
}

TEST(FormOnPlatform, AWindowResizedFromOutsideResizesTheModel) {
  if (!OnQt()) GTEST_SKIP() << "windows exist on the Qt platform";
  SmallForm f;
  // A sizeable border lets the window be resized, and alTop makes the edit follow the client
  // width.
  f.form->SetBorderStyle(bsSizeable);
  f.edit->SetAlign(alTop);
  TRect modelAfter, editAfter, editPeerAfter;
  int clientWidthAfter = 0;
  f.Run(TScript()
            .Call([&](TForm& form) {
              const TQtPeerInfo before = InspectQtPeer(form);
              const TRect bigger{before.Bounds.Left + 10, before.Bounds.Top + 5, before.Bounds.Right + 50,
                                 before.Bounds.Bottom + 30};
              // The new rectangle moves the window 10 right and 5 down, and grows it by 40 in
              // width and 25 in height.
              PlaceQtWindow(form, bigger);
              modelAfter = form.BoundsRect();
              clientWidthAfter = form.ClientWidth();
              editAfter = f.edit->BoundsRect();
              editPeerAfter = InspectQtPeer(*f.edit).Bounds;
            })
            .Close());
  // From SetBounds(100, 80, 320, 200), the model must become left 110, top 85, width 360 and
  // height 225.
  EXPECT_EQ(modelAfter, (TRect{110, 85, 110 + 320 + 40, 85 + 200 + 25}));
  EXPECT_EQ(editAfter.Width(), clientWidthAfter);  // aligned to the top: as wide as the client area
  EXPECT_EQ(editPeerAfter, editAfter);
}
#endif
