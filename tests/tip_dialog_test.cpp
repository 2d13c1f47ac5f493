/*
 * Tests the tip-of-the-day component TKELTipTricks and the modal TTipDialog window that it builds.
 * The tests cover its defaults, its published properties and form-file streaming, the window's
 * layout, the order of events and beeps, how tips are picked without an immediate repeat, and how
 * the window is torn down after a close or an exception. Most tests drive Execute through a
 * scripted user whose steps act on whichever window is modal. A Recorder collects handler calls
 * and MessageBeep system calls into one ordered log. The tests share global state (Application's
 * components, the TipDialog pointer, the system-call listener and the language module), so the
 * helpers and tests put back what they change.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "KELDialogs.h"
#include "host/base/ScopeGuard.h"
#include "host/formfiles/FormFiles.h"
#include "host/scripting/ScriptedUser.h"
#include "host/system/SysCalls.h"
#include "tests/scripted_run.h"

using namespace kel;

namespace {

// Records the component's events, and the beeps, into one list in the order they happen.
struct Recorder {
  // Handler names and beep entries in call order; tests compare the whole list or single
  // positions.
  std::vector<std::string> Log;
  // Tip numbers passed to OnNewTip. Tests that replace OnNewTip push their own picks here, so it
  // holds picks either way.
  std::vector<int> Picks;
  // One sender for each handler entry of Log. Beeps add none, so this lines up with Log only in
  // runs without a sound.
  std::vector<TObject*> Senders;
  // The listener that was active before this Recorder, put back by the destructor so that later
  // system calls don't reach a destroyed Recorder.
  TSysCallListener Previous;

  explicit Recorder(TKELTipTricks& t) {
    // Builds one handler for each event name. `what` points at a string literal, so the pointer
    // kept in each closure stays valid.
    auto note = [this](const char* what) {
      return [this, what](TObject* Sender) {
        Log.push_back(what);
        Senders.push_back(Sender);
      };
    };
    t.SetOnNext(note("OnNext"));
    t.SetOnOk(note("OnOk"));
    t.SetOnCustom1(note("OnCustom1"));
    t.SetOnCustom2(note("OnCustom2"));
    t.SetOnCheckClick(note("OnCheckClick"));
    t.SetOnNewTip([this](TObject* Sender, int TipNo) {
      Log.push_back("OnNewTip " + std::to_string(TipNo));
      Picks.push_back(TipNo);
      Senders.push_back(Sender);
    });
    // Only MessageBeep is logged, with its first argument as text, so a beep's place among the
    // events can be checked.
    Previous = SetSysCallListener([this](const TSysCall& c) {
      if (c.Name == "MessageBeep") Log.push_back("beep " + c.Args.at(0).second);
    });
    // Cleared after the listener is installed, so RecordedSysCalls starts empty for the test that
    // made this Recorder.
    ClearSysCalls();
  }
  ~Recorder() { SetSysCallListener(Previous); }
  // The handlers capture this, so a copy would get none of the events; copying is therefore
  // forbidden.
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
};

// Used on the form handed to a script step. Throwing instead of returning null makes a step that
// lands on the wrong window fail the run.
TTipDialog& Tip(TForm& f) {
  auto* d = dynamic_cast<TTipDialog*>(&f);
  if (!d) throw std::runtime_error("the active window is not the tip window");
  return *d;
}

// Clears first, so each call replaces the whole list. The vector is taken by value so that a
// braced list can be passed.
void SetTips(TKELTipTricks& t, std::vector<std::string> tips) {
  t.Tips()->Clear();
  for (auto& s : tips) t.Tips()->Add(s);
}

// Runs Execute under `script` and checks that every step was used.
bool RunTips(TKELTipTricks& t, TScript script) {
  // Execute runs inside the callback so that the scripted user is active while the modal window
  // waits for input.
  return RunScripted(std::move(script), [&] { return t.Execute(); });
}

// The window picks once when it opens, so n clicks give n + 1 picks; for example, 25 clicks give
// the 26 picks checked further down.
TScript ClickNext(int times) {
  TScript s;
  for (int i = 0; i < times; ++i) s.Click("NextTipBtn");
  return s;
}

// Returns c's position among parent's direct child controls, or -1 if it is not one. Comparing two
// positions gives their drawing order.
int IndexIn(const TWinControl& parent, const TControl* c) {
  for (int i = 0; i < parent.ControlCount(); ++i)
    if (parent.Controls(i) == c) return i;
  return -1;
}

}  // namespace

TEST(TipDialogComponent, ConstructionDefaults) {
  TKELTipTricks t(nullptr);
  EXPECT_TRUE(t.SetupCheckbox()->Visible());
  EXPECT_TRUE(t.SetupCheckbox()->Enabled());
  EXPECT_TRUE(t.SetupCheckbox()->Checked());
  EXPECT_EQ(t.SetupCheckbox()->Caption(), "Show Tips At Startup");
  for (TKELButtonDetails* custom : {t.Custom1BitBtn(), t.Custom2BitBtn()}) {
    EXPECT_TRUE(custom->Visible());
    EXPECT_TRUE(custom->Enabled());
    EXPECT_EQ(custom->Caption(), "");
    EXPECT_TRUE(custom->Glyph()->Empty());
    // Associated with the component: no control mirrors them.
    EXPECT_EQ(custom->AssociatedObject(), &t);
  }
  EXPECT_EQ(t.OkBitBtn()->Caption(), "Ok");
  EXPECT_EQ(t.NextTipBitBtn()->Caption(), "Next Tip");
  EXPECT_TRUE(t.TipGlyph()->Empty());
  EXPECT_EQ(t.TipAlign(), taCenter);
  EXPECT_EQ(t.Color(), clWhite);
  EXPECT_EQ(t.Tips()->Count(), 0);
  EXPECT_EQ(t.DidYouKnow(), "Did You Know ... ?");
  EXPECT_EQ(t.TipDlgCaption(), "");
  EXPECT_EQ(t.Fonts()->Size(), 8);
  EXPECT_EQ(t.Sound(), bNone);
  EXPECT_EQ(t.LastTip(), -1);

  // Published properties come back in declaration order. The whole list is compared, so adding,
  // removing or reordering one fails here.
  std::vector<std::string> names;
  for (const TPropInfo* p : t.ClassType().Properties()) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Name",          "Tag",           "About",      "Sound", "SetupCheckbox", "Custom1BitBtn",
                       "Custom2BitBtn", "TipGlyph",      "TipAlign",   "Color", "OkBitBtn",      "NextTipBitBtn",
                       "Tips",          "OnCustom1",     "OnCustom2",  "OnOk",  "OnNewTip",      "OnNext",
                       "OnCheckClick",  "TipDlgCaption", "DidYouKnow", "Fonts"}));
  // OnNewTip's published signature must name its second argument TipNo, the value the handlers
  // here receive.
  const TPropInfo* onNewTip = t.ClassType().FindProperty("OnNewTip");
  EXPECT_EQ(onNewTip->TypeName, "TKELOnNewTip");
  EXPECT_EQ(onNewTip->ArgNames, (std::vector<std::string>{"Sender", "TipNo"}));
  // TipAlign and Color hold their declared defaults right after construction, which is why the
  // form text below leaves them out.
  EXPECT_TRUE(t.ClassType().FindProperty("TipAlign")->IsDefault(t));
  EXPECT_TRUE(t.ClassType().FindProperty("Color")->IsDefault(t));
}

// Values the constructor gives are stored; declared defaults are not; everything reads back
// through the setters.
TEST(TipDialogComponent, FormFileRoundTrip) {
  TKELTipTricks t(nullptr);
  t.SetName("Tips1");
  // A fresh component's form text: captions the constructor assigns differ from the declared
  // defaults and so are written.
  const std::string fresh = WriteComponent(t);
  EXPECT_NE(fresh.find("OkBitBtn.Caption = 'Ok'"), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("NextTipBitBtn.Caption = 'Next Tip'"), std::string::npos) << fresh;
  EXPECT_NE(fresh.find("SetupCheckbox.Caption = 'Show Tips At Startup'"), std::string::npos) << fresh;
  // A plain substring search, so each name must not occur anywhere in the text, not only as a
  // property.
  for (const char* absent : {"TipAlign", "Color", "About", "Sound", "Visible", "Enabled", "Checked"})
    EXPECT_EQ(fresh.find(absent), std::string::npos) << absent << " in\n" << fresh;

  // The apostrophe in the second tip exercises quoting inside a string value of the form text.
  SetTips(t, {"one", "it's two"});
  t.SetTipAlign(taLeftJustify);
  t.SetColor(clInfoBk);
  t.SetupCheckbox()->SetChecked(false);
  t.Custom1BitBtn()->SetCaption("Web");
  t.Custom2BitBtn()->SetVisible(false);
  t.TipGlyph()->SetSize(3, 2);
  t.Fonts()->SetSize(10);
  t.SetSound(bQuestion);
  // ReadComponent creates a new, ownerless component from the text, and the unique_ptr frees it.
  std::unique_ptr<TComponent> read(ReadComponent(WriteComponent(t), nullptr));
  auto* back = dynamic_cast<TKELTipTricks*>(read.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Tips()->Items(), t.Tips()->Items());
  EXPECT_EQ(back->TipAlign(), taLeftJustify);
  EXPECT_EQ(back->Color(), clInfoBk);
  EXPECT_FALSE(back->SetupCheckbox()->Checked());
  EXPECT_EQ(back->Custom1BitBtn()->Caption(), "Web");
  EXPECT_FALSE(back->Custom2BitBtn()->Visible());
  // Only the width is compared; a value of 3 shows that the glyph went through the stream.
  EXPECT_EQ(back->TipGlyph()->Width(), 3);
  EXPECT_EQ(back->Fonts()->Size(), 10);
  EXPECT_EQ(back->Sound(), bQuestion);
}

TEST(TipDialogComponent, SettersCopyTheirValues) {
  TKELTipTricks t(nullptr);
  TStringList tips;
  tips.Add("one");
  TBitmap glyph;
  glyph.SetSize(4, 2);
  TFont font;
  font.SetSize(12);
  // Each setter gets a pointer to a local object. The changes made to the locals afterwards must
  // not reach the component.
  t.SetTips(&tips);
  t.SetTipGlyph(&glyph);
  t.SetFonts(&font);
  tips.Add("two");
  glyph.SetSize(1, 1);
  font.SetSize(20);
  EXPECT_EQ(t.Tips()->Count(), 1);
  EXPECT_EQ(t.TipGlyph()->Width(), 4);
  EXPECT_EQ(t.Fonts()->Size(), 12);
}

TEST(TipDialogComponent, OkCaptionComesFromTheLanguageModule) {
  // mkstemp fills in the XXXXXX with a unique suffix and creates the file. The descriptor is
  // closed because the text is written through ofstream.
  char path[] = "/tmp/kel-tips-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // Each line is a number followed by a quoted text. Only these three entries exist, so every
  // other caption keeps its built-in text.
  std::ofstream(path) << "65521 \"Gut\"\n65520 \"Beim Start zeigen\"\n65528 \"Schon gewusst?\"\n";
  LoadLanguageModule(path);
  TKELTipTricks t(nullptr);
  // The module is unloaded before any check, so the captions must have been copied during
  // construction rather than looked up when read.
  UnloadLanguageModule();
  std::remove(path);
  EXPECT_EQ(t.OkBitBtn()->Caption(), "Gut");
  EXPECT_EQ(t.SetupCheckbox()->Caption(), "Beim Start zeigen");
  EXPECT_EQ(t.DidYouKnow(), "Schon gewusst?");
  // No entry covers this caption, so it keeps the built-in text.
  EXPECT_EQ(t.NextTipBitBtn()->Caption(), "Next Tip");
}

// The empty-list text is looked up at each pick, not once per window.
TEST(TipDialogComponent, NoMoreTipsTextIsReadAtEachPick) {
  char path[] = "/tmp/kel-tips-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << "65529 \"Keine Tipps\"\n";
  // Back to the built-in texts however the run ends, so that no other test sees the module.
  TScopeGuard restore([&] {
    UnloadLanguageModule();
    std::remove(path);
  });
  TKELTipTricks t(nullptr);
  // Counts OnNext calls. The first comes when the window opens and the second when NextTipBtn is
  // clicked, so the module is loaded just before the second empty-list text is chosen.
  int picks = 0;
  t.SetOnNext([&](TObject*) {
    if (++picks == 2) LoadLanguageModule(path);
  });
  // The tip list is empty, so each pick shows the empty-list text: built-in at opening, then the
  // module's text after the click.
  EXPECT_TRUE(RunTips(t, TScript()
                             .Expect("TipLabel", "Caption", "No more Tips found")
                             .Click("NextTipBtn")
                             .Expect("TipLabel", "Caption", "Keine Tipps")
                             .Close()));
}

TEST(TipDialogComponent, NextTipAndCloseTipsWithoutAWindowDoNothing) {
  TKELTipTricks t(nullptr);
  Recorder r(t);
  SetTips(t, {"a", "b"});
  // Both return false while no tip window is open, and neither raises an event.
  EXPECT_FALSE(t.NextTip());
  EXPECT_FALSE(t.CloseTips());
  // Descriptions change freely while no window exists.
  t.Custom1BitBtn()->SetCaption("Later");
  EXPECT_TRUE(r.Log.empty());
  // Nothing was picked, so LastTip keeps its initial -1.
  EXPECT_EQ(t.LastTip(), -1);
}

TEST(TipDialogLayout, WindowIsBuiltAsTheLayoutSays) {
  TKELTipTricks t(nullptr);
  SetTips(t, {"A tip"});
  t.SetTipDlgCaption("Tips");
  t.SetTipAlign(taRightJustify);
  t.SetColor(clAqua);
  t.Fonts()->SetSize(10);
  t.TipGlyph()->SetSize(20, 10);
  t.SetDidYouKnow("Did you?");
  t.Custom1BitBtn()->SetCaption("Web");
  t.Custom1BitBtn()->SetHint("Our site");
  t.Custom1BitBtn()->SetShowHint(true);
  TBitmap glyph;
  glyph.SetSize(16, 16);
  t.Custom1BitBtn()->SetGlyph(&glyph);
  t.Custom2BitBtn()->SetEnabled(false);
  t.SetupCheckbox()->SetCaption("Again?");
  // Compared after the run, to show that the window was removed from Application once it closed.
  const int before = Application->ComponentCount();
  bool checked = false;

  EXPECT_TRUE(RunTips(
      t,
      TScript()
          .Call([&](TForm& f) {
            TTipDialog& d = Tip(f);
            EXPECT_EQ(TipDialog, &d);
            EXPECT_EQ(d.Tricks, &t);
            EXPECT_EQ(d.Owner(), Application);
            // The window.
            EXPECT_EQ(d.ClientWidth(), 371);
            EXPECT_EQ(d.ClientHeight(), 251);
            EXPECT_EQ(d.Caption(), "Tips");
            EXPECT_EQ(d.BorderIcons(), TBorderIcons{biSystemMenu});
            EXPECT_EQ(d.BorderStyle(), bsDialog);
            EXPECT_EQ(d.Color(), clBtnFace);
            EXPECT_EQ(d.Position(), poScreenCenter);
            // poScreenCenter places the window at half the free screen space on each axis, using
            // integer division.
            EXPECT_EQ(d.Left(), (Screen->Width() - d.Width()) / 2);
            EXPECT_EQ(d.Top(), (Screen->Height() - d.Height()) / 2);
            // The component's font goes to the window and, as checked below, to every control in
            // it.
            EXPECT_EQ(*d.Font(), *t.Fonts());

            // Created in the order of the layout, each with its name.
            std::vector<std::string> names;
            for (int i = 0; i < d.ComponentCount(); ++i) names.push_back(d.Components(i)->Name());
            // Creation order and names together; FindControl and the script steps address controls
            // by these names.
            EXPECT_EQ(names, (std::vector<std::string>{"MainPanel", "FrameBevel", "TipPanel", "TipLabel", "TipImage",
                                                       "DidYouKnowLabel", "OkBtn", "NextTipBtn", "Custom1Btn",
                                                       "Custom2Btn", "SetupCheck", "TipStatusBar"}));
            for (TControl* c : AllControls(d)) EXPECT_EQ(*c->Font(), *t.Fonts()) << c->Name();

            // The status bar at the foot, the main panel over the rest.
            TStatusBar* bar = d.TipStatusBar;
            EXPECT_EQ(bar->Parent(), &d);
            // The status bar is a 19-pixel strip across the bottom of the client area.
            EXPECT_EQ(bar->BoundsRect(), (TRect{0, d.ClientHeight() - 19, d.ClientWidth(), d.ClientHeight()}));
            EXPECT_FALSE(bar->ParentShowHint());
            EXPECT_FALSE(bar->ShowHint());
            EXPECT_TRUE(bar->SimplePanel());
            EXPECT_EQ(bar->Text(), "");
            TPanel* main = d.MainPanel;
            EXPECT_EQ(main->Parent(), &d);
            EXPECT_EQ(main->BoundsRect(), (TRect{0, 0, d.ClientWidth(), bar->Top()}));
            EXPECT_EQ(main->Height(), 232);
            EXPECT_EQ(main->Align(), alClient);
            EXPECT_EQ(main->BevelOuter(), bvLowered);
            EXPECT_EQ(main->BevelInner(), bvNone);
            EXPECT_EQ(main->TabOrder(), 0);

            auto* bevel = dynamic_cast<TBevel*>(FindControl(d, "FrameBevel"));
            ASSERT_NE(bevel, nullptr);
            EXPECT_EQ(bevel->Parent(), main);
            // A 257 x 201 frame at offset 8 inside the main panel, drawn around the tip panel at
            // offset 16.
            EXPECT_EQ(bevel->BoundsRect(), (TRect{8, 8, 8 + 257, 8 + 201}));
            EXPECT_EQ(bevel->Shape(), bsFrame);

            TPanel* tipPanel = d.TipPanel;
            EXPECT_EQ(tipPanel->Parent(), main);
            EXPECT_EQ(tipPanel->BoundsRect(), (TRect{16, 16, 16 + 241, 16 + 185}));
            EXPECT_EQ(tipPanel->BevelInner(), bvLowered);
            EXPECT_EQ(tipPanel->BevelOuter(), bvRaised);
            EXPECT_EQ(tipPanel->Color(), clAqua);
            EXPECT_EQ(tipPanel->TabOrder(), 0);

            // Glyph band on top, tip text below it, both inside the bevels.
            const int inset = tipPanel->FrameWidth();
            EXPECT_EQ(inset, 2);
            const int inner = tipPanel->ClientWidth() - 2 * inset;
            auto* image = dynamic_cast<TImage*>(FindControl(d, "TipImage"));
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->Parent(), tipPanel);
            EXPECT_EQ(image->BoundsRect(), (TRect{inset, inset, inset + inner, inset + 41}));
            EXPECT_EQ(image->Align(), alTop);
            EXPECT_TRUE(image->Transparent());
            EXPECT_EQ(image->PictureRect(), (TRect{0, 0, 20, 10}));
            ASSERT_NE(dynamic_cast<TBitmap*>(image->Picture()->Graphic()), nullptr);
            // The image shows a bitmap of the glyph's size, but not the component's own bitmap
            // object.
            EXPECT_NE(image->Picture()->Graphic(), t.TipGlyph());

            TLabel* tip = d.TipLabel;
            EXPECT_EQ(tip->Parent(), tipPanel);
            EXPECT_EQ(tip->BoundsRect(), (TRect{inset, inset + 41, inset + inner, tipPanel->ClientHeight() - inset}));
            // 140 follows from the bounds above when the panel's client height is 185: 185 - 2 -
            // (2 + 41) = 140.
            EXPECT_EQ(tip->Height(), 140);
            EXPECT_EQ(tip->Align(), alClient);
            EXPECT_TRUE(tip->WordWrap());
            EXPECT_EQ(tip->Alignment(), taRightJustify);
            EXPECT_FALSE(tip->AutoSize());
            EXPECT_TRUE(tip->Transparent());
            EXPECT_EQ(tip->Caption(), "A tip");

            auto* heading = dynamic_cast<TLabel*>(FindControl(d, "DidYouKnowLabel"));
            ASSERT_NE(heading, nullptr);
            EXPECT_EQ(heading->Parent(), tipPanel);
            EXPECT_EQ(heading->Left(), 56);
            EXPECT_EQ(heading->Top(), 18);
            EXPECT_EQ(heading->Caption(), "Did you?");
            EXPECT_EQ(heading->Alignment(), taCenter);
            EXPECT_TRUE(heading->Transparent());
            EXPECT_TRUE(heading->AutoSize());
            // AutoSize makes the heading exactly as wide as its text.
            EXPECT_EQ(heading->Width(), heading->TextExtent("Did you?").cx);
            EXPECT_GT(IndexIn(*tipPanel, heading), IndexIn(*tipPanel, image));  // drawn over the band

            // The buttons down the right, each from its description.
            struct B {
              TBitBtn* Btn;
              int Top, Tab;
              const TKELButtonDetails* Details;
            };
            // Each button is 89 x 27 at left 272. The tops are 32 apart starting at 8, and the tab
            // orders run 1 to 4 after the tip panel's 0.
            for (const B& b : {B{d.OkBtn, 8, 1, t.OkBitBtn()}, B{d.NextTipBtn, 40, 2, t.NextTipBitBtn()},
                               B{d.Custom1Btn, 72, 3, t.Custom1BitBtn()}, B{d.Custom2Btn, 104, 4, t.Custom2BitBtn()}}) {
              SCOPED_TRACE(b.Btn->Name());
              EXPECT_EQ(b.Btn->Parent(), main);
              EXPECT_EQ(b.Btn->BoundsRect(), (TRect{272, b.Top, 272 + 89, b.Top + 27}));
              EXPECT_EQ(b.Btn->TabOrder(), b.Tab);
              EXPECT_EQ(b.Btn->Caption(), b.Details->Caption());
              EXPECT_EQ(b.Btn->Hint(), b.Details->Hint());
              EXPECT_EQ(b.Btn->ShowHint(), b.Details->ShowHint());
              EXPECT_EQ(b.Btn->Visible(), b.Details->Visible());
              EXPECT_EQ(b.Btn->Enabled(), b.Details->Enabled());
              EXPECT_EQ(b.Btn->Glyph()->Width(), b.Details->Glyph()->Width());
              // Each button gets its own glyph object, sized like the description's glyph.
              EXPECT_NE(b.Btn->Glyph(), b.Details->Glyph());
              EXPECT_FALSE(b.Btn->Default());
              EXPECT_FALSE(b.Btn->Cancel());
              EXPECT_EQ(b.Btn->ModalResult(), mrNone);
            }
            EXPECT_EQ(d.Custom1Btn->Caption(), "Web");
            EXPECT_EQ(d.Custom1Btn->Glyph()->Width(), 16);
            EXPECT_FALSE(d.Custom2Btn->Enabled());
            // The OK button takes the focus when it is visible;
            // HiddenOkButtonIsPassedOverForTheFocus covers the other case.
            EXPECT_EQ(d.ActiveControl(), d.OkBtn);

            TCheckBox* check = d.SetupCheck;
            EXPECT_EQ(check->Parent(), main);
            EXPECT_EQ(check->BoundsRect(), (TRect{8, 210, 8 + 249, 210 + 17}));
            EXPECT_EQ(check->Caption(), "Again?");
            EXPECT_TRUE(check->Checked());
            EXPECT_EQ(check->TabOrder(), 5);
            checked = true;
          })
          .Close()));
  // Shows that the Call step actually ran and that its checks were not skipped.
  EXPECT_TRUE(checked);
  EXPECT_EQ(Application->ComponentCount(), before);
  // The open-window pointer is cleared once the window has closed.
  EXPECT_EQ(TipDialog, nullptr);
}

// The check box takes its state from the description, and building it raises no click.
TEST(TipDialogLayout, CheckBoxIsBuiltFromItsDescription) {
  struct Case {
    bool Visible, Enabled;
  };
  // Covers all four combinations of visible and enabled.
  for (const Case& c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
    SCOPED_TRACE(std::string(c.Visible ? "visible" : "hidden") + (c.Enabled ? ", enabled" : ", disabled"));
    TKELTipTricks t(nullptr);
    Recorder r(t);
    t.SetupCheckbox()->SetVisible(c.Visible);
    t.SetupCheckbox()->SetEnabled(c.Enabled);
    t.SetupCheckbox()->SetCaption("Again?");
    EXPECT_TRUE(RunTips(t, TScript()
                               .Expect("SetupCheck", "Caption", "Again?")
                               .Expect("SetupCheck", "Checked", "True")
                               .Expect("SetupCheck", "Visible", c.Visible ? "True" : "False")
                               .Expect("SetupCheck", "Enabled", c.Enabled ? "True" : "False")
                               .Close()));
    // Building the box with Checked true raises no OnCheckClick, and the description stays checked
    // afterwards.
    EXPECT_EQ(std::count(r.Log.begin(), r.Log.end(), "OnCheckClick"), 0);
    EXPECT_TRUE(t.SetupCheckbox()->Checked());
  }
}

TEST(TipDialog, ByDefaultBothCustomButtonsAreVisibleWithEmptyCaptions) {
  TKELTipTricks t(nullptr);
  EXPECT_TRUE(RunTips(t, TScript()
                             .Expect("Custom1Btn", "Visible", "True")
                             .Expect("Custom1Btn", "Caption", "")
                             .Expect("Custom2Btn", "Visible", "True")
                             .Expect("Custom2Btn", "Caption", "")
                             .Expect("OkBtn", "Caption", "Ok")
                             .Expect("NextTipBtn", "Caption", "Next Tip")
                             .Close()));
}

TEST(TipDialog, UntickedCheckBoxShowsNothing) {
  TKELTipTricks t(nullptr);
  Recorder r(t);
  SetTips(t, {"a", "b"});
  t.SetSound(bExclamation);
  t.SetupCheckbox()->SetChecked(false);
  const int before = Application->ComponentCount();
  // With the box unticked, an empty script completes and the run reports false.
  EXPECT_FALSE(RunTips(t, TScript()));
  EXPECT_TRUE(r.Log.empty());
  // Not even the beep plays, although Sound is set.
  EXPECT_TRUE(RecordedSysCalls().empty());
  EXPECT_EQ(Application->ComponentCount(), before);
  EXPECT_EQ(t.LastTip(), -1);
}

TEST(TipDialog, FirstTipEventsComeBeforeTheSoundAndTheSoundBeforeTheWindow) {
  TKELTipTricks t(nullptr);
  Recorder r(t);
  SetTips(t, {"Only"});
  t.SetSound(bAsterix);
  TTipDialog* shown = nullptr;
  EXPECT_TRUE(RunTips(t, TScript()
                             .Call([&](TForm& f) {
                               r.Log.push_back("shown");
                               shown = &Tip(f);
                               EXPECT_EQ(Tip(f).TipLabel->Caption(), "Only");
                             })
                             .Click("OkBtn")));
  // OnNext, then OnNewTip with index 0, then the beep, and only then does the script see the
  // window. "beep 64" is the argument text recorded for bAsterix.
  EXPECT_EQ(r.Log, (std::vector<std::string>{"OnNext", "OnNewTip 0", "beep 64", "shown", "OnOk"}));
  // Every event is sent by the open window, not by the component.
  for (TObject* s : r.Senders) EXPECT_EQ(s, shown);
  EXPECT_EQ(TipDialog, nullptr);
}

TEST(TipDialog, EveryEventIsSentByTheOpenWindow) {
  TKELTipTricks t(nullptr);
  Recorder r(t);
  SetTips(t, {"a", "b"});
  TTipDialog* shown = nullptr;
  EXPECT_TRUE(RunTips(t, TScript()
                             .Call([&](TForm& f) { shown = &Tip(f); })
                             .Click("NextTipBtn")
                             .Click("Custom1Btn")
                             .Click("Custom2Btn")
                             .Uncheck("SetupCheck")
                             .Click("OkBtn")));
  // Eight entries: OnNext and OnNewTip at opening, the same pair for the NextTipBtn click, then
  // the four below.
  ASSERT_EQ(r.Log.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(r.Log.begin() + 4, r.Log.end()),
            (std::vector<std::string>{"OnCustom1", "OnCustom2", "OnCheckClick", "OnOk"}));
  ASSERT_EQ(r.Senders.size(), r.Log.size());
  for (TObject* s : r.Senders) EXPECT_EQ(s, shown);
}

TEST(TipDialog, TwoTipsAlternate) {
  TKELTipTricks t(nullptr);
  Recorder r(t);
  SetTips(t, {"A", "B"});
  std::vector<std::string> labels;
  // This replaces the Recorder's OnNewTip, so picks are pushed here and Log gets no OnNewTip
  // entries.
  t.SetOnNewTip([&](TObject* Sender, int TipNo) {
    r.Picks.push_back(TipNo);
    // The label already shows the picked tip by the time OnNewTip runs.
    labels.push_back(static_cast<TTipDialog*>(Sender)->TipLabel->Caption());
  });
  EXPECT_TRUE(RunTips(t, ClickNext(6).Close()));
  ASSERT_EQ(r.Picks.size(), 7u);
  for (size_t i = 0; i < r.Picks.size(); ++i) {
    EXPECT_EQ(labels[i], t.Tips()->Strings(r.Picks[i]));
    if (i > 0) {
      // With two tips and no immediate repeat, each pick is the other index: 0, 1, 0, … or 1, 0,
      // 1, ….
      EXPECT_EQ(r.Picks[i], 1 - r.Picks[i - 1]) << "pick " << i;
    }
  }
}

TEST(TipDialog, NoTipRepeatsAtOnceAcrossExecuteCalls) {
  TKELTipTricks t(nullptr);
  Recorder r(t);
  SetTips(t, {"A", "B", "C", "D"});
  EXPECT_TRUE(RunTips(t, ClickNext(25).Close()));
  const size_t firstRun = r.Picks.size();
  EXPECT_EQ(t.LastTip(), r.Picks.back());
  EXPECT_TRUE(RunTips(t, ClickNext(25).Close()));
  ASSERT_EQ(r.Picks.size(), 52u);
  // 26 picks in the first run: one at opening plus 25 clicks.
  ASSERT_EQ(firstRun, 26u);
  // The check at i = 26 spans both runs, so the first run's last pick must be kept in LastTip and
  // avoided by the second run's first pick.
  for (size_t i = 1; i < r.Picks.size(); ++i) EXPECT_NE(r.Picks[i], r.Picks[i - 1]) << "pick " << i;
  // Every tip can come up.
  EXPECT_EQ(std::set<int>(r.Picks.begin(), r.Picks.end()), (std::set<int>{0, 1, 2, 3}));
}

TEST(TipDialog, SingleTipIsShownAgainOnEveryPick) {
  TKELTipTricks t(nullptr);
  Recorder r(t);
  SetTips(t, {"Only"});
  // Each run picks three times (opening plus two clicks), so two runs give six picks, all 0. The
  // no-repeat rule gives way when only one tip exists.
  for (int run = 0; run < 2; ++run) EXPECT_TRUE(RunTips(t, ClickNext(2).Expect("TipLabel", "Caption", "Only").Close()));
  EXPECT_EQ(r.Picks, (std::vector<int>(6, 0)));
  EXPECT_EQ(t.LastTip(), 0);
}

TEST(TipDialog, EmptyListShowsNoMoreTipsAndNeverRaisesOnNewTip) {
  TKELTipTricks t(nullptr);
  Recorder r(t);
  t.SetSound(bQuestion);
  EXPECT_TRUE(RunTips(t, TScript()
                             .Expect("TipLabel", "Caption", "No more Tips found")
                             .Click("NextTipBtn")
                             .Expect("TipLabel", "Caption", "No more Tips found")
                             .Close()));
  // OnNext fires on each pick, the beep only at opening, and OnNewTip never fires for an empty
  // list. "beep 32" is the recorded argument for bQuestion.
  EXPECT_EQ(r.Log, (std::vector<std::string>{"OnNext", "beep 32", "OnNext"}));
  EXPECT_EQ(t.LastTip(), -1);
}

TEST(TipDialog, OnNextMayFillAnEmptyListForTheSamePick) {
  TKELTipTricks t(nullptr);
  Recorder r(t);
  t.SetOnNext([&](TObject*) {
    // OnNext runs before the pick reads the list, so a list filled here is used for that same
    // pick.
    if (t.Tips()->Count() == 0) SetTips(t, {"First", "Second"});
  });
  std::string label;
  EXPECT_TRUE(RunTips(t, TScript().Call([&](TForm& f) { label = Tip(f).TipLabel->Caption(); }).Close()));
  ASSERT_EQ(r.Picks.size(), 1u);
  EXPECT_EQ(label, t.Tips()->Strings(r.Picks[0]));
}

TEST(TipDialog, UntickingTheBoxIsWrittenBackAtOnce) {
  TKELTipTricks t(nullptr);
  Recorder r(t);
  SetTips(t, {"a"});
  std::vector<bool> seen;
  // Reads the description from inside OnCheckClick, showing that it is already updated when the
  // handler runs.
  t.SetOnCheckClick([&](TObject*) { seen.push_back(t.SetupCheckbox()->Checked()); });
  EXPECT_TRUE(RunTips(t, TScript().Uncheck("SetupCheck").Check("SetupCheck").Uncheck("SetupCheck").Close()));
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(t.SetupCheckbox()->Checked());
  const size_t events = r.Log.size();
  // The last uncheck persisted, so the next Execute shows no window and raises no events.
  EXPECT_FALSE(RunTips(t, TScript()));
  EXPECT_EQ(r.Log.size(), events);
}

TEST(TipDialog, CloseTipsFromOnCustom1EndsTheWindowWithoutOnOk) {
  TKELTipTricks t(nullptr);
  Recorder r(t);
  SetTips(t, {"a", "b"});
  bool closed = false;
  t.SetOnCustom1([&](TObject*) {
    r.Log.push_back("OnCustom1");
    // The script has no Close step, so only this CloseTips can end the run. It returns true
    // because a window is open.
    closed = t.CloseTips();
  });
  EXPECT_TRUE(RunTips(t, TScript().Click("Custom1Btn")));
  EXPECT_TRUE(closed);
  // A window ended by CloseTips raises no OnOk.
  EXPECT_EQ(std::count(r.Log.begin(), r.Log.end(), "OnOk"), 0);
  EXPECT_EQ(r.Log.back(), "OnCustom1");
  EXPECT_EQ(TipDialog, nullptr);
}

TEST(TipDialog, CloseTipsDuringTheFirstPickHasNoLastingEffect) {
  TKELTipTricks t(nullptr);
  Recorder r(t);
  SetTips(t, {"a"});
  bool closed = false;
  t.SetOnNewTip([&](TObject*, int) {
    // Acts only on the first pick, which comes before the window goes modal. CloseTips still
    // returns true there.
    if (r.Picks.empty()) closed = t.CloseTips();
    r.Picks.push_back(0);
  });
  // The window still waits for the user: the script's close step is needed and used.
  EXPECT_TRUE(RunTips(t, TScript().Expect("TipLabel", "Caption", "a").Close()));
  EXPECT_TRUE(closed);
}

TEST(TipDialog, NextTipFromAnEventPicksAsTheButtonDoes) {
  TKELTipTricks t(nullptr);
  Recorder r(t);
  SetTips(t, {"a", "b", "c"});
  // NextTip called from a handler performs a full pick, just as the button does.
  t.SetOnCustom2([&](TObject*) { EXPECT_TRUE(t.NextTip()); });
  EXPECT_TRUE(RunTips(t, TScript().Click("Custom2Btn").Click("OkBtn")));
  // The five entries are OnNext and OnNewTip at opening, the same pair from NextTip inside
  // OnCustom2 (whose Recorder entry was replaced), then OnOk.
  EXPECT_EQ(r.Log.size(), 5u);
  EXPECT_EQ(r.Log[2], "OnNext");
  EXPECT_EQ(r.Log[3].rfind("OnNewTip ", 0), 0u);
  EXPECT_EQ(r.Log[4], "OnOk");
}

TEST(TipDialog, ButtonDescriptionsReachTheOpenWindowOtherPropertiesDoNot) {
  TKELTipTricks t(nullptr);
  TKELTipTricks other(nullptr);
  SetTips(t, {"a"});
  TBitmap glyph;
  glyph.SetSize(32, 16);
  t.SetOnCustom1([&](TObject*) {
    // Changes to the four button descriptions reach the matching buttons of the open window at
    // once.
    t.Custom1BitBtn()->SetCaption("Pressed");
    t.Custom2BitBtn()->SetVisible(false);
    t.OkBitBtn()->SetEnabled(false);
    t.NextTipBitBtn()->SetHint("More");
    t.NextTipBitBtn()->SetShowHint(true);
    t.NextTipBitBtn()->SetGlyph(&glyph);
    // Color, caption and heading are read only when a window is built, so these changes wait for
    // the next Execute.
    t.SetColor(clRed);
    t.SetTipDlgCaption("Changed");
    t.SetDidYouKnow("Changed");
    // Another component's descriptions belong to its own window, not to this one.
    other.Custom1BitBtn()->SetCaption("Foreign");
  });
  bool looked = false;
  EXPECT_TRUE(RunTips(t, TScript()
                             .Click("Custom1Btn")
                             .Call([&](TForm& f) {
                               TTipDialog& d = Tip(f);
                               EXPECT_EQ(d.Custom1Btn->Caption(), "Pressed");
                               EXPECT_FALSE(d.Custom2Btn->Visible());
                               EXPECT_FALSE(d.OkBtn->Enabled());
                               EXPECT_EQ(d.NextTipBtn->Hint(), "More");
                               EXPECT_TRUE(d.NextTipBtn->ShowHint());
                               EXPECT_EQ(d.NextTipBtn->Glyph()->Width(), 32);
                               // The open window still shows the constructor's values here.
                               EXPECT_EQ(d.TipPanel->Color(), clWhite);
                               EXPECT_EQ(d.Caption(), "");
                               EXPECT_EQ(FindControl(d, "DidYouKnowLabel")->Caption(), "Did You Know ... ?");
                               looked = true;
                             })
                             .Close()));
  EXPECT_TRUE(looked);
  // The next window is built from the changed values.
  t.SetOnCustom1(nullptr);
  EXPECT_TRUE(RunTips(t, TScript()
                             .Expect("Custom1Btn", "Caption", "Pressed")
                             .Expect("TipPanel", "Color", "clRed")
                             .Expect("Custom2Btn", "Visible", "False")
                             .Close()));
}

// An exception from an application handler leaves no window behind and no open-window reference.
TEST(TipDialog, ExceptionFromAHandlerFreesTheWindow) {
  struct Case {
    const char* Name;
    std::function<void(TKELTipTricks&)> Arm;
    TScript Script;
  };
  std::vector<Case> cases;
  // The first two cases throw before the window goes modal and so need no script steps. The last
  // two throw from a click inside the modal loop.
  cases.push_back({"OnNext during the first pick",
                   [](TKELTipTricks& t) { t.SetOnNext([](TObject*) { throw std::runtime_error("boom"); }); },
                   TScript()});
  cases.push_back({"OnNewTip during the first pick",
                   [](TKELTipTricks& t) { t.SetOnNewTip([](TObject*, int) { throw std::runtime_error("boom"); }); },
                   TScript()});
  cases.push_back({"OnCustom1 in the modal loop",
                   [](TKELTipTricks& t) { t.SetOnCustom1([](TObject*) { throw std::runtime_error("boom"); }); },
                   TScript().Click("Custom1Btn")});
  cases.push_back({"OnOk in the modal loop",
                   [](TKELTipTricks& t) { t.SetOnOk([](TObject*) { throw std::runtime_error("boom"); }); },
                   TScript().Click("OkBtn")});
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TKELTipTricks t(nullptr);
    SetTips(t, {"a", "b"});
    t.SetSound(bDefault);
    c.Arm(t);
    ClearSysCalls();
    const int before = Application->ComponentCount();
    {
      // The scripted user is made directly instead of through RunTips, because Execute must throw.
      // The inner block ends the user before the component is run again.
      TScriptedUser user(std::move(c.Script));
      EXPECT_THROW(t.Execute(), std::runtime_error);
      // Every step was used before the exception left Execute.
      EXPECT_EQ(user.Remaining(), 0u);
    }
    EXPECT_EQ(Application->ComponentCount(), before);
    EXPECT_EQ(Application->ActiveModalForm(), nullptr);
    EXPECT_EQ(TipDialog, nullptr);
    // No window is open, so NextTip reports false.
    EXPECT_FALSE(t.NextTip());
    // The window is gone, but the component works on.
    t.SetOnNext(nullptr), t.SetOnNewTip(nullptr), t.SetOnCustom1(nullptr), t.SetOnOk(nullptr);
    EXPECT_TRUE(RunTips(t, TScript().Close()));
  }
}

// Whoever is told that the window is being freed finds no open tip window: nothing can reach a
// half-destroyed one through NextTip or CloseTips.
TEST(TipDialog, WindowBeingFreedIsNoLongerTheOpenOne) {
  // Registers for the window's free notification and, when told of the window's removal, queries
  // the open-window state and the component.
  struct Watcher : TComponent {
    TKELTipTricks* Tricks = nullptr;
    TComponent* Window = nullptr;
    int Told = 0;
    // These start true, so the checks below pass only if the notification actually ran and set
    // them.
    bool Open = true, Next = true, Closed = true;
    using TComponent::TComponent;
    void Notification(TComponent* AComponent, TOperation Operation) override {
      TComponent::Notification(AComponent, Operation);
      // Notification also arrives for other components; only the watched window's removal counts.
      if (Operation != opRemove || AComponent != Window) return;
      ++Told;
      Open = TipDialog != nullptr;
      Next = Tricks->NextTip();
      Closed = Tricks->CloseTips();
    }
  };
  TKELTipTricks t(nullptr);
  SetTips(t, {"a", "b"});
  Watcher watcher(nullptr);
  watcher.Tricks = &t;
  t.SetOnNewTip([&](TObject* Sender, int) {
    // The sender of OnNewTip is the window, captured on the first pick.
    watcher.Window = static_cast<TComponent*>(Sender);
    watcher.Window->FreeNotification(&watcher);
  });
  EXPECT_TRUE(RunTips(t, TScript().Click("OkBtn")));
  EXPECT_EQ(watcher.Told, 1);
  EXPECT_FALSE(watcher.Open);
  EXPECT_FALSE(watcher.Next);
  EXPECT_FALSE(watcher.Closed);
}

TEST(TipDialog, TipWindowOpenedFromAHandlerOfAnotherIsTheOpenOneUntilItCloses) {
  TKELTipTricks outer(nullptr), inner(nullptr);
  SetTips(outer, {"outer 1", "outer 2"});
  SetTips(inner, {"inner"});
  TTipDialog* outerWindow = nullptr;
  bool innerShown = false;
  outer.SetOnCustom1([&](TObject* Sender) {
    // The sender is the outer window.
    outerWindow = static_cast<TTipDialog*>(Sender);
    // The inner Execute runs modally inside the outer handler; the script's Call step and first
    // Close act on the inner window.
    EXPECT_TRUE(inner.Execute());
    // Once the inner window closes, the open-window pointer returns to the outer window, so the
    // outer NextTip still works.
    EXPECT_EQ(TipDialog, outerWindow);
    EXPECT_TRUE(outer.NextTip());
  });
  EXPECT_TRUE(RunTips(outer, TScript()
                                 .Click("Custom1Btn")
                                 .Call([&](TForm& f) {
                                   innerShown = Tip(f).Tricks == &inner;
                                   EXPECT_EQ(TipDialog, &f);
                                 })
                                 .Close()
                                 .Close()));
  EXPECT_TRUE(innerShown);
  EXPECT_EQ(TipDialog, nullptr);
}

TEST(TipDialog, HiddenOkButtonIsPassedOverForTheFocus) {
  TKELTipTricks t(nullptr);
  // With the OK button hidden, the focus falls to NextTipBtn, the next control in tab order.
  t.OkBitBtn()->SetVisible(false);
  TWinControl* focus = nullptr;
  TWinControl* next = nullptr;
  EXPECT_TRUE(RunTips(t, TScript()
                             .Call([&](TForm& f) {
                               focus = f.ActiveControl();
                               next = Tip(f).NextTipBtn;
                             })
                             .Close()));
  EXPECT_EQ(focus, next);
}

// Headless metrics: a 6 x 13 pixel character at size 8, a 3/25/3/3 dialog frame, 1024 x 768 screen.
TEST(TipWindowHeadless, FrameHeadingAndWrappedTip) {
  TKELTipTricks t(nullptr);
  SetTips(t, {"Press the Next Tip button to see another tip of the day."});
  EXPECT_TRUE(RunTips(
      t, TScript()
             .Call([&](TForm& f) {
               TTipDialog& d = Tip(f);
               // 377 = 371 + 3 + 3 and 279 = 251 + 25 + 3 from the frame. Centred on 1024 x 768,
               // that gives left 323 and top 244.
               EXPECT_EQ(d.BoundsRect(),
                         (TRect{(1024 - 377) / 2, (768 - 279) / 2, (1024 - 377) / 2 + 377, (768 - 279) / 2 + 279}));
               // "Did You Know ... ?" is 18 characters at 6 pixels each, and one 13-pixel line
               // high. In the tip, "Press the Next Tip button to see" has 32 characters; adding "
               // another" would make 40, one more than fits, so the line breaks there.
               TControl* heading = FindControl(d, "DidYouKnowLabel");
               EXPECT_EQ(heading->BoundsRect(), (TRect{56, 18, 56 + 18 * 6, 18 + 13}));
               // 237 pixels hold 39 characters a line.
               EXPECT_EQ(d.TipLabel->Lines(),
                         (std::vector<std::string>{"Press the Next Tip button to see", "another tip of the day."}));
             })
             .Close()));
}

// A button that its own handler hides or disables keeps no focus: Enter or Space cannot press it.
TEST(TipDialog, ButtonHiddenOrDisabledByItsHandlerCannotBePressedByKey) {
  // Runs once with the handler hiding the button and once with it disabling the button.
  for (bool hide : {true, false}) {
    SCOPED_TRACE(hide ? "hidden" : "disabled");
    TKELTipTricks t(nullptr);
    int presses = 0;
    t.SetOnCustom1([&](TObject*) {
      ++presses;
      if (hide)
        t.Custom1BitBtn()->SetVisible(false);
      else
        t.Custom1BitBtn()->SetEnabled(false);
    });
    bool focused = true;
    EXPECT_TRUE(RunTips(t, TScript()
                               .Click("Custom1Btn")
                               .Key("Enter")
                               .Key("Space")
                               .Call([&](TForm& f) { focused = f.ActiveControl() == Tip(f).Custom1Btn; })
                               .Close()));
    // Only the click pressed it; the Enter and Space that followed reached no button.
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(focused);
  }
}
