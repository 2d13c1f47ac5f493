// The page setup dialog: the component's record, units and events, and the window that
// PageSetupDlgA shows, on both platforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "KELDialogs.h"
#include "host/base/SysUtils.h"
#include "host/controls/ChoiceCtrls.h"
#include "host/formfiles/FormFiles.h"
#include "host/printing/Printers.h"
#include "platforms/headless/HeadlessPlatform.h"
#include "scripted_run.h"

using namespace kel;

namespace {

// Each test starts with a fresh printer object whose own device mode already exists, so that
// the count of global blocks before and after shows what a run left behind.
class PageSetupDialog : public ::testing::Test {
 protected:
  // Runs before every test. It puts the headless platform's printer list back, installs a new
  // printer object, makes that object create its device mode, counts the live global blocks, and
  // sends exceptions that reach the application to `reported`. The count is taken last, so
  // anything allocated later and still alive at TearDown shows up as a leak.
  void SetUp() override {
    // Only the headless platform gets its list reset; tests that empty it or add printers would
    // otherwise leak into the next test. On other platforms the real printers stay as they are.
    if (auto* h = dynamic_cast<HeadlessPlatform*>(&CurrentPlatform())) h->PrinterList = HeadlessPrinters();
    SetPrinterObject(std::make_unique<TPrinter>());
    char d[80], r[80], p[80];
    HGLOBAL mode;
    // Called for its effect, so the printer's own device mode block already exists. Without it, a
    // block that the printer object creates on first use during a test would look like one the
    // dialog left behind.
    Printer()->GetPrinter(d, r, p, mode);
    blocks = LiveGlobalBlocks();
    previousHandler = Application->OnException();
    // The handler stores only the message text. The OnPrinter test that raises compares this list
    // against the single string it threw.
    Application->SetOnException([this](TObject*, const std::exception& e) { reported.push_back(e.what()); });
  }
  // The old exception handler is restored first, so a failing check below cannot leave this
  // fixture's lambda, which captures `this`, installed after the fixture is gone.
  void TearDown() override {
    Application->SetOnException(previousHandler);
    EXPECT_EQ(LiveGlobalBlocks(), blocks) << "a device block was left allocated";
    // A dialog that leaves itself registered as the current one would make later hook calls reach
    // a destroyed object.
    EXPECT_EQ(TKELPageSetupDialog::CurrentDialog(), nullptr);
    EXPECT_TRUE(Application->ModalForms().empty());
  }
  // Inches per record unit, and the printer's own edge in inches (raised margins end there).
  double PrinterEdgeInches() { return std::ceil(Printer()->Current().MinMarginUm / 25.4) / 1000.0; }

  // The block count that TearDown expects. A test that replaces the printer object must take it
  // again, as the no-printers test does.
  size_t blocks = 0;
  TExceptionEvent previousHandler;
  std::vector<std::string> reported;
};

// A dialog function that stands in for the platform: it keeps a copy of the record it was given
// and answers with `answer` after `edit` changed the record.
struct FakeDialog {
  // Static and shared by every test. `Seen` is copied before `Answer` runs, so it holds what
  // DoExecute sent, not what the answer changed.
  static inline PAGESETUPDLGA Seen{};
  // Survives from one test to the next. Each test sets it, or clears it to nullptr, before calling
  // DoExecute.
  static inline std::function<BOOL(PAGESETUPDLGA&)> Answer;
  static BOOL Run(PAGESETUPDLGA* r) {
    Seen = *r;
    // With no answer set, the call returns 0, which DoExecute takes as a cancel. That is why the
    // flag cases expect false.
    return Answer ? Answer(*r) : 0;
  }
};

// Finds a control by name and type. dynamic_cast gives null both when the name is unknown and when
// the control has another type, so both cases end in the EScriptError.
template <class C>
C& Named(TForm& form, const std::string& name) {
  // Assumes FindControl returns null for an unknown name. dynamic_cast of a null pointer gives
  // null, so that case reaches the throw.
  auto* c = dynamic_cast<C*>(FindControl(form, name));
  if (!c) throw EScriptError("no " + name);
  return *c;
}
// A script step of kind "select" with the control and item as its two arguments, and the remaining
// fields left empty or zero.
TScriptStep SelectIn(const std::string& control, const std::string& item) { return {"select", {control, item}, {}, 0}; }
// Replaces an edit's text as a person does: select it all, type the new text.
TScript& Retype(TScript& s, const std::string& edit, const std::string& text) {
  // Runs when the script reaches this step, not when the script is built. Emptying the edit first
  // makes the typed text replace the old value instead of adding to it.
  s.Call([edit](TForm& f) { Named<TEdit>(f, edit).SetText(""); });
  return s.Type(edit, text);
}

}  // namespace

// Each case changes one thing and compares the whole Flags word. Millimetres swaps bit 0x4 for
// 0x8. An empty option set drops 0x800, so that bit comes from the default options. 0x40000
// appears only when both paint events are set.
TEST_F(PageSetupDialog, FlagsSentForOptionsUnitsAndPaintEvents) {
  struct Case {
    const char* What;
    std::function<void(TKELPageSetupDialog&)> Setup;
    DWORD Flags;
  };
  // Only whether a paint event is assigned affects the flags, so both handlers simply return
  // false.
  auto paint = [](TKELPageSetupDialog& d) { d.SetOnPaintPage([](TObject*, auto, auto, auto) { return false; }); };
  auto init = [](TKELPageSetupDialog& d) {
    d.SetOnInitPaintPage([](TObject*, auto, auto, auto, auto, auto) { return false; });
  };
  const std::vector<Case> cases{
      {"defaults", [](auto&) {}, 0x2806},
      {"millimetres", [](auto& d) { d.SetMeasurements(pmMillimeters); }, 0x280A},
      {"every option",
       [](auto& d) {
         // Eight options give six bits beyond the defaults, so at least two of them add no bit of
         // their own.
         d.SetOptions({poDefaultMinMargins, poDisableMargins, poDisableOrientation, poDisablePagePainting,
                       poDisablePaper, poDisablePrinter, poNoWarning, poShowHelp});
       },
       0x2806 | 0x10 | 0x100 | 0x80000 | 0x200 | 0x20 | 0x80},
      {"no options", [](auto& d) { d.SetOptions({}); }, 0x2006},
      {"only OnPaintPage", paint, 0x2806},
      {"only OnInitPaintPage", init, 0x2806},
      {"both paint events", [&](auto& d) { paint(d), init(d); }, 0x42806},
  };
  // Each case uses a fresh dialog, so one case's options or events cannot carry into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TKELPageSetupDialog d(nullptr);
    c.Setup(d);
    FakeDialog::Answer = nullptr;
    // The record is still captured on a cancel, which lets every case inspect the flags without
    // the dialog writing anything back.
    EXPECT_FALSE(d.DoExecute(&FakeDialog::Run));
    EXPECT_EQ(FakeDialog::Seen.Flags, c.Flags);
    EXPECT_EQ(FakeDialog::Seen.lStructSize, sizeof(PAGESETUPDLGA));
    // The same static hook is installed for both setup and paint, so it must tell the two kinds of
    // message apart itself.
    EXPECT_EQ(FakeDialog::Seen.lpfnPageSetupHook, &TKELPageSetupDialog::PageSetupHook);
    EXPECT_EQ(FakeDialog::Seen.lpfnPagePaintHook, &TKELPageSetupDialog::PageSetupHook);
    EXPECT_NE(FakeDialog::Seen.hDevMode, 0u) << "a copy of the printer's device mode";
    EXPECT_NE(FakeDialog::Seen.hDevMode, 0u);
  }
}

// Margins round to even when scaled into record units. Inches use thousandths: 1 becomes 1000, and
// 750 returned reads back as 0.75. Millimetres use hundredths: 0.125 gives 12.5, which rounds to
// 12, and 0.375 gives 37.5, which rounds to 38.
TEST_F(PageSetupDialog, ValuesAreScaledHalvesToEvenAndReadBack) {
  struct Case {
    TKELMeasurements Unit;
    double Margin;
    int32_t Sent;
    int32_t Returned;
    double ReadBack;
  };
  // 12 and 38 are both even, which shows round-half-to-even rather than round-half-up;
  // round-half-up would give 13 for 12.5.
  for (const auto& c : {Case{pmInches, 1, 1000, 750, 0.75}, Case{pmMillimeters, 0.125, 12, 12, 0.12},
                        Case{pmMillimeters, 0.375, 38, 38, 0.38}}) {
    SCOPED_TRACE(c.Margin);
    TKELPageSetupDialog d(nullptr);
    d.SetMeasurements(c.Unit);
    d.Margins()->SetLeft(c.Margin);
    d.MinMargins()->SetBottom(c.Margin);
    d.PaperSize()->SetWidth(c.Margin);
    // The lambda captures the loop's case by reference. It runs inside DoExecute in the same
    // iteration, so the reference is still valid.
    FakeDialog::Answer = [&](PAGESETUPDLGA& r) {
      r.rtMargin.left = c.Returned;
      r.rtMinMargin.bottom = c.Returned;
      r.ptPaperSize.x = c.Returned;
      return BOOL{1};
    };
    // A nonzero answer counts as OK, so all three values are read back through their setters.
    EXPECT_TRUE(d.DoExecute(&FakeDialog::Run));
    EXPECT_EQ(FakeDialog::Seen.rtMargin.left, c.Sent);
    EXPECT_EQ(FakeDialog::Seen.rtMinMargin.bottom, c.Sent);
    EXPECT_EQ(FakeDialog::Seen.ptPaperSize.x, c.Sent);
    EXPECT_DOUBLE_EQ(d.Margins()->Left(), c.ReadBack);
    EXPECT_DOUBLE_EQ(d.MinMargins()->Bottom(), c.ReadBack);
    EXPECT_DOUBLE_EQ(d.PaperSize()->Width(), c.ReadBack);
  }
  // Values beyond the record's range are clamped to it, never converted undefined.
  TKELPageSetupDialog huge(nullptr);
  // Paper sizes take any value, so 1e308 and NaN reach the record's conversion. Margins reject
  // infinity at the setter instead, so the left margin keeps its default of 0.
  huge.PaperSize()->SetWidth(1e308);
  huge.PaperSize()->SetHeight(std::nan(""));
  huge.Margins()->SetLeft(std::numeric_limits<double>::infinity());  // ignored: stays 0
  FakeDialog::Answer = nullptr;
  EXPECT_FALSE(huge.DoExecute(&FakeDialog::Run));
  EXPECT_EQ(FakeDialog::Seen.ptPaperSize.x, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(FakeDialog::Seen.ptPaperSize.y, 0);
  EXPECT_EQ(FakeDialog::Seen.rtMargin.left, 0);
  // ToDialogUnits(value, scale) saturates at the int32 limits for finite and infinite values
  // alike, and maps NaN to 0.
  EXPECT_EQ(ToDialogUnits(1e308, 1000), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ToDialogUnits(-1e308, 1000), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(ToDialogUnits(std::numeric_limits<double>::infinity(), 100), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(ToDialogUnits(std::nan(""), 100), 0);
  // Halves go to the even neighbour in both directions: 2.5 becomes 2 and -2.5 becomes -2, not -3.
  EXPECT_EQ(ToDialogUnits(2.5, 1), 2);
  EXPECT_EQ(ToDialogUnits(-2.5, 1), -2);
}

// Margins round to three decimals; negative and non-finite values are ignored.
TEST_F(PageSetupDialog, MarginsKeepThreeDecimalsAndIgnoreNegativeAndNonFiniteValues) {
  TKELMargins m;
  int changes = 0;
  m.SetOnChange([&](TObject*) { ++changes; });
  // 1.23456 is stored as 1.235.
  m.SetLeft(1.23456);
  EXPECT_DOUBLE_EQ(m.Left(), 1.235);
  // -0.0001 is refused even though it would round to zero, so the sign is checked before rounding.
  for (double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity(), -0.0001}) {
    m.SetLeft(bad);
    EXPECT_DOUBLE_EQ(m.Left(), 1.235) << bad;
  }
  // The one accepted value and the four refused ones each notify, which gives 5.
  EXPECT_EQ(changes, 5) << "every call raises the notification";
  // 0.0004 rounds down to 0.000 and is accepted, because it is not negative.
  m.SetTop(0.0004);
  EXPECT_DOUBLE_EQ(m.Top(), 0.0);
  m.SetRight(2.0005);  // the nearest double lies just below the half: three decimals give 2.000 or 2.001
  // The tolerance of 0.00051 accepts both 2.000 and 2.001.
  EXPECT_NEAR(m.Right(), 2.0005, 0.00051);

  // Paper sizes are neither rounded nor checked, unlike margins.
  TKELPaperSize p;
  p.SetWidth(-3.14159);
  EXPECT_DOUBLE_EQ(p.Width(), -3.14159) << "paper sizes are stored as given";
}

// Assigning a margins object copies its values into the dialog's own object.
TEST_F(PageSetupDialog, AssigningWholeObjectsCopiesTheirValues) {
  TKELPageSetupDialog d(nullptr);
  int changes = 0;
  d.Margins()->SetOnChange([&](TObject*) { ++changes; });
  TKELMargins other;
  other.SetLeft(1), other.SetTop(2), other.SetRight(3), other.SetBottom(4);
  TKELMargins* own = d.Margins();
  // The dialog copies the four values one setter at a time into the object it already holds, so
  // the handler on that object fires once per value.
  d.SetMargins(&other);
  EXPECT_EQ(d.Margins(), own) << "the dialog keeps its own object";
  EXPECT_DOUBLE_EQ(d.Margins()->Bottom(), 4);
  EXPECT_EQ(changes, 4) << "its handler hears each value";
  // A null source and assigning the object to itself both leave the values as they were: Left is
  // still 1 afterwards.
  d.SetMargins(nullptr);
  d.SetMargins(d.Margins());
  EXPECT_DOUBLE_EQ(d.Margins()->Left(), 1);
  TKELPaperSize paper;
  paper.SetWidth(8.5), paper.SetHeight(11);
  d.SetPaperSize(&paper);
  EXPECT_DOUBLE_EQ(d.PaperSize()->Height(), 11);

  // Form files keep the nested values; the declared defaults stay out.
  d.SetName("PageSetup");
  // Values equal to their declared defaults are left out of the text. That includes the whole
  // Options set and the About property, while the nested margin and paper values are written.
  const std::string text = WriteComponent(d);
  EXPECT_EQ(text.find("Options"), std::string::npos) << text;
  EXPECT_EQ(text.find("About"), std::string::npos) << text;
  // ReadComponent with a null owner hands back a component nobody owns, so the unique_ptr frees
  // it.
  std::unique_ptr<TComponent> read(ReadComponent(text, nullptr));
  auto& copy = dynamic_cast<TKELPageSetupDialog&>(*read);
  EXPECT_DOUBLE_EQ(copy.Margins()->Right(), 3);
  EXPECT_DOUBLE_EQ(copy.PaperSize()->Width(), 8.5);
}

// OK calls each value's setter: four margins, four minimum margins and two paper sizes make ten
// notifications.
TEST_F(PageSetupDialog, OkSetsTenValuesThroughTheirSettersAndSwitchesThePrinter) {
  TKELPageSetupDialog d(nullptr);
  int margins = 0, minimum = 0, paper = 0;
  d.Margins()->SetOnChange([&](TObject*) { ++margins; });
  d.MinMargins()->SetOnChange([&](TObject*) { ++minimum; });
  d.PaperSize()->SetOnChange([&](TObject*) { ++paper; });
  // The last printer in the list is the one the answer switches to.
  const std::string other = Printer()->Printers()->Strings(Printer()->Printers()->Count() - 1);
  FakeDialog::Answer = [&](PAGESETUPDLGA& r) {
    // The user picked another printer: the dialog hands back new blocks for it.
    GlobalFree(r.hDevMode), GlobalFree(r.hDevNames);
    const TPrinterInfo& info = Printer()->Current();
    // Judging by the checks after OK, the device mode asks for A4, landscape and 3 copies.
    r.hDevMode = AllocDevMode(MakeDevMode(other, DMPAPER_A4, true, 3));
    r.hDevNames = AllocDevNames({info.Driver, other, "", false});
    return BOOL{1};
  };
  ASSERT_TRUE(d.DoExecute(&FakeDialog::Run));
  EXPECT_EQ(margins, 4);
  EXPECT_EQ(minimum, 4);
  // Paper size has two values, width and height, so its handler fires twice.
  EXPECT_EQ(paper, 2);
  EXPECT_EQ(Printer()->Current().Name, other);
  EXPECT_EQ(Printer()->Paper().Code, DMPAPER_A4);
  EXPECT_EQ(Printer()->Orientation(), TPrinterOrientation::Landscape);
  EXPECT_EQ(Printer()->Copies(), 3);
}

// A bad block returned on OK is freed and reported.
TEST_F(PageSetupDialog, CorruptBlocksFromTheDialogFunctionAreFreedAndReported) {
  TKELPageSetupDialog d(nullptr);
  FakeDialog::Answer = [](PAGESETUPDLGA& r) {
    GlobalFree(r.hDevNames);
    // Six bytes cannot hold the names header, so reading it must fail rather than run past the
    // block.
    r.hDevNames = GlobalAlloc(GHND, 6);  // shorter than its header
    return BOOL{1};
  };
  // Both corrupt answers raise EPrinter out of DoExecute. TearDown's block count checks that the
  // bad blocks were freed as well.
  EXPECT_THROW(d.DoExecute(&FakeDialog::Run), EPrinter);
  FakeDialog::Answer = [](PAGESETUPDLGA& r) {
    GlobalFree(r.hDevNames);
    r.hDevNames = AllocDevNames({"x", "No Such Printer", "", false});
    return BOOL{1};
  };
  EXPECT_THROW(d.DoExecute(&FakeDialog::Run), EPrinter);
}

// Cancel changes nothing.
TEST_F(PageSetupDialog, CancelChangesNothing) {
  TKELPageSetupDialog d(nullptr);
  d.Margins()->SetLeft(1.5);
  int changes = 0;
  d.Margins()->SetOnChange([&](TObject*) { ++changes; });
  const std::string printer = Printer()->Current().Name;
  TScript s;
  // The margin is edited in the window before Cancel, so a dialog that applied edits on Cancel
  // would show up in `changes`.
  Retype(s, "LeftMargin", "2");
  s.Click("Cancel");
  // Unlike DoExecute, Execute shows the real window, driven by the script.
  EXPECT_FALSE(RunScripted(s, [&] { return d.Execute(); }));
  EXPECT_EQ(changes, 0);
  EXPECT_DOUBLE_EQ(d.Margins()->Left(), 1.5);
  EXPECT_EQ(Printer()->Current().Name, printer);
  // A cancel must leave the extended error at 0, the same as a success.
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "a cancel is no failure";
}

// The window shows the record and writes the choice back.
TEST_F(PageSetupDialog, TheWindowShowsTheRecordAndWritesBackTheChoice) {
  TKELPageSetupDialog d(nullptr);
  d.Margins()->SetLeft(1), d.Margins()->SetTop(0.75), d.Margins()->SetRight(1), d.Margins()->SetBottom(0.01);
  // The edge is rounded up to a whole thousandth of an inch. For example, a MinMarginUm of 4233
  // gives 4233 / 25.4 = 166.65, which rounds up to 167 and becomes 0.167 inches.
  const double edge = PrinterEdgeInches();
  TScript s;
  s.Call([&](TForm& f) {
    EXPECT_EQ(f.ScriptRole(), "pagesetup");
    EXPECT_EQ(Named<TEdit>(f, "LeftMargin").Text(), "1.00");
    EXPECT_EQ(Named<TEdit>(f, "TopMargin").Text(), "0.75");
    // Below the printer's own edge a margin is raised to it.
    EXPECT_EQ(Named<TEdit>(f, "BottomMargin").Text(), FormatFloat("0.00#", std::max(edge, 0.01)));
    EXPECT_EQ(Named<TGroupBox>(f, "MarginsGroup").Caption(), "Margins (inches)");
    EXPECT_TRUE(Named<TRadioButton>(f, "Portrait").Checked());
    // Placed by the hook: centred across, a third of the free height from the top.
    EXPECT_EQ(f.Left(), (Screen->Width() - f.Width()) / 2);
    EXPECT_EQ(f.Top(), (Screen->Height() - f.Height()) / 3);
  });
  s.Add(SelectIn("PaperSize", "A4"));
  s.Click("Landscape");
  Retype(s, "RightMargin", "0.5");
  s.Click("OK");
  // The script selects A4, turns it to landscape and sets the right margin to 0.5 before OK.
  ASSERT_TRUE(RunScripted(s, [&] { return d.Execute(); }));
  EXPECT_DOUBLE_EQ(d.Margins()->Right(), 0.5);
  EXPECT_DOUBLE_EQ(d.Margins()->Top(), 0.75);
  // Landscape swaps the A4 sides: 297 mm is about 11.693 inches across and 210 mm is about 8.268
  // inches down, each kept to three decimals.
  EXPECT_DOUBLE_EQ(d.PaperSize()->Width(), 11.693) << "A4 turned: 297 mm across";
  EXPECT_DOUBLE_EQ(d.PaperSize()->Height(), 8.268);
  EXPECT_EQ(Printer()->Paper().Code, DMPAPER_A4);
  EXPECT_EQ(Printer()->Orientation(), TPrinterOrientation::Landscape);
  // Text printed afterwards goes inside these margins.
  EXPECT_EQ(Printer()->MarginsUm().Left, 25400);
  EXPECT_EQ(Printer()->MarginsUm().Top, 19050);
  EXPECT_EQ(Printer()->MarginsUm().Right, 12700);
}

// The file an application chose for its printer (the PDF printer's port) survives OK in the page
// setup, and switching to another printer and back.
TEST_F(PageSetupDialog, AnOutputFileTheApplicationChoseStays) {
  // A path of the application's choosing, handed to SetPrinter as the port while keeping the
  // current printer's name.
  const std::string mine = (std::filesystem::temp_directory_path() / "kel-chosen.pdf").string();
  const std::string name = Printer()->Current().Name;
  Printer()->SetPrinter(name.c_str(), "", mine.c_str(), 0);
  TKELPageSetupDialog d(nullptr);
  ASSERT_TRUE(RunScripted(TScript().Click("OK"), [&] { return d.Execute(); }));
  EXPECT_EQ(Printer()->Port(), mine) << "OK in the page setup";
  // The switch-and-back check runs only when there is a second printer to switch to.
  if (Printer()->Printers()->Count() > 1) {
    const int index = Printer()->PrinterIndex();
    Printer()->SetPrinterIndex(index == 0 ? 1 : 0);
    EXPECT_NE(Printer()->Port(), mine) << "another printer keeps its own port";
    Printer()->SetPrinterIndex(index);
    EXPECT_EQ(Printer()->Port(), mine) << "switching back";
  }
  // Switching printers drops the device mode; the fixture counts it as there.
  char device[80], driver[80], port[80];
  // Calling GetPrinter creates the current printer's device mode again, so TearDown's count
  // matches the one taken in SetUp.
  HGLOBAL mode;
  Printer()->GetPrinter(device, driver, port, mode);
}

// Each refused OK shows a message and leaves the window open. AnswerMessage dismisses the message,
// and the script goes on editing the same window until 20 mm is accepted.
TEST_F(PageSetupDialog, BadMarginsKeepTheWindowOpenWithAMessage) {
  TKELPageSetupDialog d(nullptr);
  d.SetMeasurements(pmMillimeters);
  TScript s;
  Retype(s, "LeftMargin", "abc");
  s.Click("OK").AnswerMessage("OK");
  Retype(s, "LeftMargin", "300");  // wider than the paper with the right margin
  s.Click("OK").AnswerMessage("OK");
  Retype(s, "LeftMargin", "20");
  s.Click("OK");
  ASSERT_TRUE(RunScripted(s, [&] { return d.Execute(); }));
  EXPECT_DOUBLE_EQ(d.Margins()->Left(), 20);
}

// Each option disables only its own controls.
TEST_F(PageSetupDialog, OptionsDisableTheirControls) {
  struct Case {
    TKELPageSetupOption Option;
    std::vector<std::string> Disabled;
  };
  for (const auto& c : {Case{poDisableMargins, {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin"}},
                        Case{poDisableOrientation, {"Portrait", "Landscape"}}, Case{poDisablePaper, {"PaperSize"}},
                        Case{poDisablePrinter, {"Printer"}}}) {
    SCOPED_TRACE(EnumTraits<TKELPageSetupOption>::Info().NameOf(c.Option));
    TKELPageSetupDialog d(nullptr);
    d.SetOptions({c.Option});
    TScript s;
    s.Call([&](TForm& f) {
      // Only LeftMargin among the margin edits is checked here, although the disabled list names
      // all four. OK is in the list and must stay enabled in every case.
      for (const char* name : {"LeftMargin", "Portrait", "Landscape", "PaperSize", "Printer", "OK"}) {
        const bool off = std::find(c.Disabled.begin(), c.Disabled.end(), name) != c.Disabled.end();
        EXPECT_EQ(FindControl(f, name)->Enabled(), !off) << name;
      }
      EXPECT_FALSE(FindControl(f, "Help")->Visible()) << "without poShowHelp";
    });
    s.Click("Cancel");
    // The result is not checked, because every case cancels.
    RunScripted(s, [&] { return d.Execute(); });
  }
}

// The Printer button, with and without an OnPrinter handler.
TEST_F(PageSetupDialog, ThePrinterButtonWithAndWithoutOnPrinter) {
  TKELPageSetupDialog d(nullptr);
  HWND seen = 0;
  // Without a handler the dialog's own printer choice opens.
  const std::string other = Printer()->Printers()->Strings(Printer()->Printers()->Count() - 1);
  TScript own;
  own.Click("Printer").Call([](TForm& f) { EXPECT_EQ(f.ScriptRole(), "printers"); });
  // The first OK closes the printer choice and the second closes the page setup.
  own.Add(SelectIn("Printers", other)).Click("OK").Click("OK");
  ASSERT_TRUE(RunScripted(own, [&] { return d.Execute(); }));
  EXPECT_EQ(Printer()->Current().Name, other);

  // A handler takes the click: no printer choice, the handler gets the dialog window.
  d.SetOnPrinter([&](TObject* sender, HWND wnd) {
    EXPECT_EQ(sender, &d);
    seen = wnd;
  });
  TScript taken;
  taken.Click("Printer").Call([&](TForm& f) {
    EXPECT_EQ(f.ScriptRole(), "pagesetup");
    // When the handler takes the click, the page setup window stays in front and no printer choice
    // opens.
    EXPECT_EQ(seen, WindowHandle(&f));
  });
  taken.Click("Cancel");
  RunScripted(taken, [&] { return d.Execute(); });
  EXPECT_NE(seen, 0u);

  // A handler that raises is reported, and the dialog goes on with its own printer choice.
  d.SetOnPrinter([](TObject*, HWND) { throw EInvalidOperation("no printers today"); });
  TScript raised;
  raised.Click("Printer").Call([](TForm& f) { EXPECT_EQ(f.ScriptRole(), "printers"); });
  raised.Click("Cancel").Click("Cancel");
  RunScripted(raised, [&] { return d.Execute(); });
  EXPECT_EQ(reported, std::vector<std::string>{"no printers today"});
}

// The dialog lists the platform's printers as they are now; one added since the printer object
// read its list is switched to on OK like any other.
TEST_F(PageSetupDialog, APrinterAddedSinceTheListWasReadIsTakenOnOk) {
  // Needs the headless platform, because the test changes its printer list directly.
  auto* h = dynamic_cast<HeadlessPlatform*>(&CurrentPlatform());
  if (!h) GTEST_SKIP() << "adds a printer to the headless platform";
  // A copy of the first printer, renamed and not marked as the default, so only the name is new.
  THeadlessPrinter added = h->PrinterList.front();
  added.Info.Name = "Added Printer", added.Info.IsDefault = false;
  h->PrinterList.push_back(added);
  TKELPageSetupDialog d(nullptr);
  d.Margins()->SetLeft(1.5);
  TScript s;
  s.Click("Printer").Add(SelectIn("Printers", "Added Printer")).Click("OK").Click("OK");
  EXPECT_TRUE(RunScripted(s, [&] { return d.Execute(); }));
  EXPECT_EQ(Printer()->Current().Name, "Added Printer");
  // Appended after the existing printers, it is expected at index 3 once the printer object reads
  // its list again.
  EXPECT_EQ(Printer()->Printers()->IndexOf("Added Printer"), 3);
  // Switching printers leaves the margins alone; only values edited in the window are written
  // back.
  EXPECT_DOUBLE_EQ(d.Margins()->Left(), 1.5);
}

// Paint events arrive in the platform's order.
TEST_F(PageSetupDialog, PaintEventsInThePlatformsOrder) {
  TKELPageSetupDialog d(nullptr);
  // The custom data set on the dialog reaches the init event's record as lCustData.
  d.SetCustomData(0xCAFE);
  std::vector<std::string> calls;
  // What the init event returns. Once it is true, the dialog paints nothing more for that page.
  bool takeAll = false;
  d.SetOnInitPaintPage([&](TObject*, int16_t paper, TKELPaperType type, TKELPaperOrientation orientation,
                           TKELPrinterType, PKELDlgData data) {
    calls.push_back("init " + std::to_string(paper) + (type == ptPaper ? " paper" : " envelope") +
                    (orientation == poPortrait ? " portrait" : " landscape"));
    EXPECT_EQ(data->lCustData, 0xCAFE);
    EXPECT_EQ(data->lStructSize, sizeof(PAGESETUPDLGA));
    return takeAll;
  });
  TRect fullPage;
  d.SetOnPaintPage([&](TObject*, TKELPaintWhat what, TCanvas* canvas, TRect r) {
    calls.push_back(EnumTraits<TKELPaintWhat>::Info().NameOf(what));
    if (what == pwFullPage) fullPage = r;
    // Only the greek text is drawn by the handler. Returning true there stops the dialog from
    // drawing its own silver lines, which the check below looks for.
    if (what != pwGreekText) return false;
    canvas->TextOut(r.Left, r.Top, "Our own text");
    return true;
  });
  TScript s;
  s.Call([&](TForm& f) {
    const int16_t letter = Printer()->Paper().Code;
    EXPECT_EQ(calls, (std::vector<std::string>{"init " + std::to_string(letter) + " paper portrait", "pwFullPage",
                                               "pwMinimumMargins", "pwMargins", "pwGreekText"}));
    // The application's text is on the sample page; the dialog's grey lines are not.
    const auto& picture = Named<TPaintBox>(f, "Sample").Picture();
    EXPECT_TRUE(
        std::any_of(picture.begin(), picture.end(), [](const TDrawOp& op) { return op.Str == "Our own text"; }));
    EXPECT_TRUE(std::none_of(picture.begin(), picture.end(), [](const TDrawOp& op) { return op.Brush == clSilver; }));
    EXPECT_GT(fullPage.Width(), 0);
    calls.clear();
    takeAll = true;
  });
  // After switching to the envelope with takeAll true, only the init call appears.
  s.Add(SelectIn("PaperSize", "Envelope #10"));
  s.Call([&](TForm&) {
    EXPECT_EQ(calls, std::vector<std::string>{"init 20 envelope portrait"}) << "a True answer paints nothing more";
    calls.clear();
    takeAll = false;
  });
  s.Click("Landscape");
  s.Call([&](TForm&) {
    // A landscape envelope adds pwEnvStamp and pwYAFullPage after the four steps every page gets.
    EXPECT_EQ(calls, (std::vector<std::string>{"init 20 envelope landscape", "pwFullPage", "pwMinimumMargins",
                                               "pwMargins", "pwGreekText", "pwEnvStamp", "pwYAFullPage"}));
  });
  s.Click("Cancel");
  RunScripted(s, [&] { return d.Execute(); });
}

// The hook answers paint messages only when both events are set.
TEST_F(PageSetupDialog, TheHookAnswersPaintMessagesOnlyWithBothEvents) {
  TKELPageSetupDialog d(nullptr);
  std::vector<TRect> rects;
  d.SetOnPaintPage([&](TObject*, TKELPaintWhat, TCanvas* canvas, TRect r) {
    EXPECT_NE(canvas, nullptr);
    rects.push_back(r);
    return true;
  });
  FakeDialog::Answer = [](PAGESETUPDLGA& r) {
    const RECT box{1, 2, 3, 4};
    // Only OnPaintPage: the default handling answers.
    EXPECT_EQ(r.lpfnPagePaintHook(0, WM_PSD_MARGINRECT, 0, reinterpret_cast<LPARAM>(&box)), 0u);
    return BOOL{0};
  };
  d.DoExecute(&FakeDialog::Run);
  EXPECT_TRUE(rects.empty());

  d.SetOnInitPaintPage([](TObject*, auto, auto, auto, auto, auto) { return false; });
  FakeDialog::Answer = [](PAGESETUPDLGA& r) {
    const RECT box{1, 2, 3, 4};
    EXPECT_EQ(r.lpfnPagePaintHook(0, WM_PSD_MARGINRECT, 0, reinterpret_cast<LPARAM>(&box)), 1u);
    // With no rectangle in lParam, the handler still runs and gets an empty rectangle, which is
    // the second entry expected below.
    EXPECT_EQ(r.lpfnPagePaintHook(0, WM_PSD_GREEKTEXTRECT, 0, 0), 1u) << "a message without a rectangle";
    // A WM_COMMAND for psh3 whose notification code is 1 is not treated as a click, so the hook
    // returns 0.
    EXPECT_EQ(r.lpfnPagePaintHook(0, WM_COMMAND, MAKEWPARAM(psh3, 1), 0), 0u) << "not a click";
    return BOOL{0};
  };
  d.DoExecute(&FakeDialog::Run);
  EXPECT_EQ(rects, (std::vector<TRect>{{1, 2, 3, 4}, {0, 0, 0, 0}}));
  // With no dialog running there is no current dialog, so the hook answers 0 whatever the message.
  EXPECT_EQ(TKELPageSetupDialog::PageSetupHook(0, WM_PSD_MARGINRECT, 0, 0), 0u) << "outside Execute";
}

// An exception from a paint handler propagates out of Execute.
TEST_F(PageSetupDialog, AHandlerThatRaisesLeavesNothingBehind) {
  TKELPageSetupDialog d(nullptr);
  d.SetOnInitPaintPage([](TObject*, auto, auto, auto, auto, auto) { return false; });
  // The throw comes part way through painting, after the full page and minimum margins have been
  // drawn.
  d.SetOnPaintPage([](TObject*, TKELPaintWhat what, TCanvas*, TRect) -> bool {
    if (what == pwMargins) throw EInvalidOperation("paint failed");
    return false;
  });
  EXPECT_THROW(RunScripted(TScript(), [&] { return d.Execute(); }), EInvalidOperation);
  // The fixture checks: no window, no block, no current dialog left.
}

// A page setup can be opened from another one's handler.
TEST_F(PageSetupDialog, APageSetupOpenedFromAnothersHandlerWorks) {
  TKELPageSetupDialog outer(nullptr), inner(nullptr);
  int outerPaints = 0;
  outer.SetOnInitPaintPage([&](TObject* sender, auto, auto, auto, auto, auto) {
    EXPECT_EQ(sender, &outer);
    ++outerPaints;
    // Returning true skips painting, so each call counts one page shown.
    return true;
  });
  outer.SetOnPaintPage([](TObject*, auto, auto, auto) { return false; });
  inner.Margins()->SetLeft(1);
  outer.SetOnPrinter([&](TObject*, HWND) {
    // The inner Execute must restore the outer dialog as the current one when it returns.
    // Otherwise the outer hook would find no dialog, or the wrong one.
    EXPECT_EQ(TKELPageSetupDialog::CurrentDialog(), &outer);
    EXPECT_TRUE(inner.Execute());
    EXPECT_EQ(TKELPageSetupDialog::CurrentDialog(), &outer) << "the outer one finds its reference again";
  });
  TScript s;
  s.Click("Printer");  // opens the inner dialog from the handler
  Retype(s, "LeftMargin", "2");
  s.Click("OK");  // the inner one
  // After the inner dialog closes, the script changes the outer dialog's paper to Legal, which
  // calls the init event a second time.
  s.Add(SelectIn("PaperSize", "Legal")).Click("OK");
  EXPECT_TRUE(RunScripted(s, [&] { return outer.Execute(); }));
  EXPECT_DOUBLE_EQ(inner.Margins()->Left(), 2);
  EXPECT_EQ(outerPaints, 2) << "shown, then the paper changed after the inner dialog";
}

// PageSetupDlgA refuses bad records and bad blocks.
TEST_F(PageSetupDialog, PageSetupDlgARefusesBadRecordsAndBlocks) {
  struct Case {
    const char* What;
    std::function<void(PAGESETUPDLGA&)> Spoil;
    DWORD Error;
  };
  const std::vector<Case> cases{
      {"a record of another size", [](auto& r) { r.lStructSize = 84; }, CDERR_STRUCTSIZE},
      {"a hook flag without a hook", [](auto& r) { r.Flags |= PSD_ENABLEPAGESETUPHOOK; }, CDERR_NOHOOK},
      {"names past the block's end",
       [](auto& r) {
         r.hDevNames = GlobalAlloc(GHND, 10);
         // The first and third offsets point inside the 10-byte block, but the second, 200, points
         // past its end.
         const WORD header[4] = {8, 200, 8, 0};
         std::memcpy(TGlobalLock(r.hDevNames).Data(), header, sizeof header);
       },
       PDERR_INITFAILURE},
      {"a device mode of the wrong size", [](auto& r) { r.hDevMode = GlobalAlloc(GHND, 40); }, PDERR_INITFAILURE},
      {"an unknown printer",
       [](auto& r) {
         r.hDevNames = AllocDevNames({"d", "No Such Printer", "p", false});
       },
       PDERR_PRINTERNOTFOUND},
  };
  // Each case starts from an empty record of the right size and spoils one thing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    PAGESETUPDLGA r{};
    r.lStructSize = sizeof r;
    c.Spoil(r);
    EXPECT_EQ(PageSetupDlgA(&r), 0);
    EXPECT_EQ(CommDlgExtendedError(), c.Error);
    if (r.hDevMode) {
      // GlobalFree returns 0 when it frees a block, so this proves the blocks were still valid and
      // still the caller's after the refusal.
      EXPECT_EQ(GlobalFree(r.hDevMode), 0u) << "the blocks stay the caller's";
    }
    if (r.hDevNames) {
      EXPECT_EQ(GlobalFree(r.hDevNames), 0u);
    }
  }
  // A null record fails without touching any state the test checks.
  EXPECT_EQ(PageSetupDlgA(nullptr), 0);
}

// Without printers the dialog warns, unless told not to.
TEST_F(PageSetupDialog, WithoutPrintersTheDialogWarnsUnlessTold) {
  auto* headless = dynamic_cast<HeadlessPlatform*>(&CurrentPlatform());
  if (!headless) GTEST_SKIP() << "needs a machine without printers";
  headless->PrinterList.clear();
  // A new printer object reads the now empty list, so the block count is taken again for this
  // object.
  SetPrinterObject(std::make_unique<TPrinter>());
  blocks = LiveGlobalBlocks();
  TKELPageSetupDialog d(nullptr);
  // The warning is a message the script answers. Execute then returns false and sets
  // PDERR_NODEFAULTPRN.
  EXPECT_FALSE(RunScripted(TScript().AnswerMessage("OK"), [&] { return d.Execute(); }));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEFAULTPRN);
  // With poNoWarning the same failure shows no message, so an empty script is enough.
  d.SetOptions({poNoWarning});
  EXPECT_FALSE(RunScripted(TScript(), [&] { return d.Execute(); }));
  // The list is restored here, and SetUp resets it again for the next test.
  headless->PrinterList = HeadlessPrinters();
}

// Each bad margin is refused for its own reason, and only numbers can be typed.
TEST_F(PageSetupDialog, BadMarginsAreRefusedForTheirOwnReasons) {
  // Each bad margin is refused for its own reason.
  TKELPageSetupDialog d(nullptr);
  d.SetMeasurements(pmMillimeters);
  std::vector<std::string> messages;
  auto message = [&](TForm& f) { messages.push_back(Named<TLabel>(f, "Message").Caption()); };
  // What a paste or an application puts in the edit; typing could not.
  auto put = [](const std::string& text) { return [text](TForm& f) { Named<TEdit>(f, "LeftMargin").SetText(text); }; };
  TScript s;
  for (const char* text : {"-2", "99999", "1e308", "", "1.2.3"})
    s.Call(put(text)).Click("OK").Call(message).AnswerMessage("OK");
  // Typing keeps only digits and the comma, so the edit ends up as "25,5".
  Retype(s, "LeftMargin", "a25b,5 x-");  // letters, spaces and signs are not taken
  s.Expect("LeftMargin", "Text", "25,5");
  s.Click("OK");
  ASSERT_TRUE(RunScripted(s, [&] { return d.Execute(); }));
  EXPECT_EQ(messages, (std::vector<std::string>{"The margin \"-2\" is negative. Enter a margin from 0 up.",
                                                "The margin \"99999\" falls off the paper. Enter a smaller margin.",
                                                "The margin \"1e308\" falls off the paper. Enter a smaller margin.",
                                                "The margin \"\" is not a valid number.",
                                                "The margin \"1.2.3\" is not a valid number."}));
  // The comma is read as the decimal point, so "25,5" becomes 25.5 mm.
  EXPECT_DOUBLE_EQ(d.Margins()->Left(), 25.5);
}

// Margins wider than the paper end at its edges on the sample page, never over the dialog.
TEST_F(PageSetupDialog, TheSamplePageClipsWhatLiesOutsideThePaper) {
  // 1e308 and 1e6 lie far outside any paper, and 40 and 30 inches exceed common sizes, so the
  // sample page has margins to clip.
  TKELPageSetupDialog d(nullptr);
  d.Margins()->SetLeft(1e308), d.Margins()->SetTop(40), d.Margins()->SetRight(30), d.Margins()->SetBottom(1e6);
  TScript s;
  s.Call([&](TForm& f) {
    const auto& picture = Named<TPaintBox>(f, "Sample").Picture();
    ASSERT_FALSE(picture.empty());
    // The paper: the white rectangle.
    const auto paper = std::find_if(picture.begin(), picture.end(), [](const TDrawOp& op) {
      return op.Kind == TDrawOp::Rectangle && op.Brush == clWhite;
    });
    ASSERT_NE(paper, picture.end());
    // Every later operation must lie within the paper's rectangle, including the margin lines for
    // these huge values.
    for (auto op = paper; op != picture.end(); ++op) {
      EXPECT_GE(op->Rect.Left, paper->Rect.Left);
      EXPECT_GE(op->Rect.Top, paper->Rect.Top);
      EXPECT_LE(op->Rect.Right, paper->Rect.Right);
      EXPECT_LE(op->Rect.Bottom, paper->Rect.Bottom);
    }
  });
  s.Click("Cancel");
  RunScripted(s, [&] { return d.Execute(); });
}
