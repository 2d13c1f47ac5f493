// The core of the library: the base classes' sound and window properties, the shell about box's
// text, the captions table and language modules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KELDialogs.h"
#include "host/base/SysUtils.h"
#include "host/objects/Strings.h"
#include "host/scripting/ScriptedUser.h"
#include "host/system/SysCalls.h"

using namespace kel;

namespace {

// Turns each recorded system call into its JSON text, in recording order, so a whole sequence is
// checked with one vector comparison; callers clear the record just before the step under test.
std::vector<std::string> CallsJson() {
  std::vector<std::string> out;
  for (const TSysCall& c : RecordedSysCalls()) out.push_back(c.Json());
  return out;
}

// ---------------------------------------------------------------------------------------------
// Sound: the base Execute.

TEST(BaseSound, ExecutePlaysTheTableSoundAndReturnsFalse) {
  // Each row pairs a sound with the MessageBeep argument its Execute must pass; an empty Beep
  // means no system call at all, which is the row for bNone.
  struct Row {
    TKELBeeptype Sound;
    std::optional<int> Beep;
  };
  const Row rows[] = {{bNone, std::nullopt}, {bDefault, 0},     {bAsterix, 0x40},
                      {bExclamation, 0x30},  {bQuestion, 0x20}, {bCriticalStop, 0x10}};
  // A fresh component per row, and ClearSysCalls after SetSound, keep each row's record to what
  // Execute alone does; the base Execute must return false for every sound.
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.Sound));
    TKELDialogComponent c(nullptr);
    c.SetSound(r.Sound);
    ClearSysCalls();
    EXPECT_FALSE(c.Execute());
    if (r.Beep)
      EXPECT_EQ(CallsJson(),
                std::vector<std::string>{R"({"call":"MessageBeep","uType":)" + std::to_string(*r.Beep) + "}"});
    else
      EXPECT_TRUE(RecordedSysCalls().empty());
  }
}

// Ordinals 6 and 7 lie just past bCriticalStop (5), and 200 and 255 reach the top of the one-byte
// type checked further down; none of them may produce a call.
TEST(BaseSound, AnOrdinalOutsideTheEnumerationPlaysNothing) {
  for (int ordinal : {6, 7, 200, 255}) {
    TKELDialogComponent c(nullptr);
    c.SetSound(static_cast<TKELBeeptype>(ordinal));
    ClearSysCalls();
    EXPECT_FALSE(c.Execute());
    EXPECT_TRUE(RecordedSysCalls().empty()) << ordinal;
  }
}

TEST(BaseSound, AFreshComponentIsSilentWithAnEmptyAbout) {
  TKELDialogComponent c(nullptr);
  EXPECT_EQ(c.Sound(), bNone);
  EXPECT_EQ(c.About(), "");
}

// ---------------------------------------------------------------------------------------------
// SetFormProperties.

std::string State(const TForm& f) {
  // Shows the three properties that have no hook of their own, so each log line tells which of
  // them were already assigned when the hooked change arrived.
  return "pos=" + std::to_string(f.Position()) + " help=" + std::to_string(f.HelpContext()) +
         " border=" + std::to_string(f.BorderStyle());
}

// Logs each assignment it can see: the caption, each change of bounds, and (through a child
// aligned to the client area) a change of border style.
class TRecordingForm : public TForm {
 public:
  using TForm::TForm;
  // Filled only while Recording is true, which keeps the form's construction and the watch child's
  // first layout out of it.
  std::vector<std::string> Log;
  bool Recording = false;
  // Logs before calling the base version, so each entry shows the state at the moment a width,
  // height, top or left assignment arrives.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
    if (Recording)
      Log.push_back("bounds " + std::to_string(ALeft) + "," + std::to_string(ATop) + "," + std::to_string(AWidth) +
                    "," + std::to_string(AHeight) + " " + State(*this));
    TForm::SetBounds(ALeft, ATop, AWidth, AHeight);
  }

 protected:
  // Logs the new caption together with the state at that moment; it does not call the base
  // version.
  void CaptionChanged() override {
    if (Recording) Log.push_back("caption '" + Caption() + "' " + State(*this));
  }
};

// Aligned to the client area, it is laid out again when the form's frame changes, and that new
// layout is the one place where a change of border style can be seen.
class TBorderWatch : public TControl {
 public:
  TBorderWatch(TRecordingForm* form) : TControl(form), FForm(form) {
    SetParent(form);
    SetAlign(alClient);
    // Starts from the form's current border, so a layout that leaves the border unchanged logs
    // nothing.
    FLastBorder = form->BorderStyle();
  }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
    // SetBounds also runs for layouts that keep the border, so only a border different from the
    // last one seen is logged.
    if (FForm->Recording && FForm->BorderStyle() != FLastBorder) {
      FLastBorder = FForm->BorderStyle();
      FForm->Log.push_back("border " + State(*FForm));
    }
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  }

 private:
  TRecordingForm* FForm;
  TFormBorderStyle FLastBorder;
};

// Every property gets a value different from the fresh form's, so each assignment leaves a trace;
// Helpfile is set as well, and nothing in the log comes from it.
TEST(WindowProperties, AreAssignedInTheirFixedOrder) {
  TKELAdvDialogComponent c(nullptr);
  c.SetFormCaption("Probe");
  c.SetFormWidth(400);
  c.SetFormHeight(300);
  c.SetFormTop(11);
  c.SetFormLeft(22);
  c.SetHelpContext(77);
  c.SetBorderStyle(bsToolWindow);
  c.SetHelpfile("never.hlp");
  TRecordingForm form(nullptr);
  // Passed the form as owner and made its child in the constructor, so the test keeps no pointer
  // to it.
  new TBorderWatch(&form);
  // The fresh form's bounds (0,0,320,240) and border 2 differ from every value written below, so
  // no step goes unseen.
  ASSERT_EQ(form.BoundsRect(), (TRect{0, 0, 320, 240}));
  ASSERT_EQ(State(form), "pos=0 help=0 border=2");
  // Turned on only now, so the watch's construction and the checks above add nothing to the log.
  form.Recording = true;
  c.SetFormProperties(&form);
  // Position and HelpContext have no hook of their own: pos=4 first shows on the Top line and
  // help=77 on the border line, which places them between Height and Top and between Left and
  // BorderStyle.
  EXPECT_EQ(form.Log, (std::vector<std::string>{
                          "caption 'Probe' pos=0 help=0 border=2",     // 1. Caption
                          "bounds 0,0,400,240 pos=0 help=0 border=2",  // 2. Width
                          "bounds 0,0,400,300 pos=0 help=0 border=2",  // 3. Height
                          // 4. Position (seen at the next step)
                          "bounds 0,11,400,300 pos=4 help=0 border=2",   // 5. Top
                          "bounds 22,11,400,300 pos=4 help=0 border=2",  // 6. Left
                          // 7. HelpContext (seen at the next step)
                          "border pos=4 help=77 border=4",  // 8. BorderStyle
                      }));
}

// The published surface of both base classes: order, declared defaults, and a fresh component
// holding exactly those defaults.
TEST(WindowProperties, ArePublishedInOrderWithTheirDeclaredDefaults) {
  // The published properties in declaration order, each with its ordinal default; nullopt marks a
  // property that has none, such as the string ones.
  struct Row {
    const char* Name;
    std::optional<int64_t> Default;
  };
  const Row rows[] = {{"Name", std::nullopt},
                      {"Tag", 0},
                      {"About", std::nullopt},
                      {"Sound", bNone},
                      {"FormCaption", std::nullopt},
                      {"FormWidth", 500},
                      {"FormHeight", 350},
                      {"Position", poScreenCenter},
                      {"FormTop", 0},
                      {"FormLeft", 0},
                      {"HelpContext", 0},
                      {"Helpfile", std::nullopt},
                      {"BorderStyle", bsDialog}};
  // The first four rows are the base component's (Name, Tag, About, Sound), and the window
  // properties follow them.
  const auto& props = TKELAdvDialogComponent::StaticClass().Properties();
  ASSERT_EQ(props.size(), std::size(rows));
  TKELAdvDialogComponent c(nullptr);
  for (size_t i = 0; i < props.size(); ++i) {
    SCOPED_TRACE(rows[i].Name);
    EXPECT_EQ(props[i]->Name, rows[i].Name);
    EXPECT_EQ(props[i]->OrdDefault, rows[i].Default);
    // Every property except Name must report a fresh component's value as its default.
    if (props[i]->Name != "Name") {
      EXPECT_TRUE(props[i]->IsDefault(c));
    }
  }
  // Form files and the designer see ordinals: these are fixed.
  EXPECT_EQ(static_cast<int>(poScreenCenter), 4);
  EXPECT_EQ(static_cast<int>(bsDialog), 3);
  EXPECT_EQ((std::vector<int>{bNone, bDefault, bAsterix, bExclamation, bQuestion, bCriticalStop}),
            (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(sizeof(TKELBeeptype), 1u);
  // About is never stored, not even for a fresh component.
  EXPECT_FALSE(TKELAdvDialogComponent::StaticClass().FindProperty("About")->IsStored(c));
  EXPECT_EQ(TKELAdvDialogComponent::StaticClass().FindProperty("About")->TypeName, "TKELAboutDlgsStr");
}

// The setters and SetFormProperties do no range checks: a width of -5, position 99, border 77 and
// help context -1 all reach the form as written.
TEST(WindowProperties, ArePassedOnUncheckedAndHelpfileIsNot) {
  TKELAdvDialogComponent c(nullptr);
  c.SetFormWidth(-5);
  c.SetPosition(static_cast<TPosition>(99));
  c.SetBorderStyle(static_cast<TFormBorderStyle>(77));
  c.SetHelpContext(-1);
  TForm form(nullptr);
  c.SetFormProperties(&form);
  EXPECT_EQ(form.Width(), -5);
  EXPECT_EQ(static_cast<int>(form.Position()), 99);
  EXPECT_EQ(static_cast<int>(form.BorderStyle()), 77);
  EXPECT_EQ(form.HelpContext(), -1);
}

// A window component that does what every real one does: a fresh window, the window properties,
// then ShowModal.
class TWindowProbe : public TKELAdvDialogComponent {
 public:
  using TKELAdvDialogComponent::TKELAdvDialogComponent;
  // Builds a new form owned by Application on each call, applies the properties, then runs it
  // modally; the unique_ptr frees it afterwards, which the check of Application->ComponentCount()
  // relies on.
  bool Execute() override {
    std::unique_ptr<TForm> window(new TForm(Application));
    SetFormProperties(window.get());
    window->ShowModal();
    return true;
  }
};

// Border and Help start at values that the defaults never give, so a capture that did not run
// shows as a mismatch.
struct TSeen {
  TRect Bounds;
  std::string Caption;
  TFormBorderStyle Border = bsNone;
  THelpContext Help = -1;
};

// The scripted step runs while the window is shown: whileShowing first, then the capture, and
// Close ends ShowModal so Execute can return.
TSeen ShowAndLook(TWindowProbe& c, std::function<void()> whileShowing = nullptr) {
  TSeen seen;
  TScriptedUser user(TScript()
                         .Call([&](TForm& f) {
                           if (whileShowing) whileShowing();
                           seen = {f.BoundsRect(), f.Caption(), f.BorderStyle(), f.HelpContext()};
                         })
                         .Close());
  c.Execute();
  user.Finish();
  return seen;
}

// Where a window of the given outer size lands when centred on this platform's screen.
TRect Centred(int width, int height) {
  // Integer division drops the remainder: on a 1024x768 screen a 500x350 window lands at left
  // (1024-500)/2 = 262 and top (768-350)/2 = 209.
  const TSize screen = CurrentPlatform().ScreenSize();
  const int left = (screen.cx - width) / 2, top = (screen.cy - height) / 2;
  return {left, top, left + width, top + height};
}

TEST(WindowProperties, UnchangedDefaultsGiveACentredDialogWindow) {
  TWindowProbe c(nullptr);
  TSeen seen = ShowAndLook(c);
  EXPECT_EQ(seen.Bounds, Centred(500, 350));
  EXPECT_EQ(seen.Caption, "");
  EXPECT_EQ(seen.Border, bsDialog);
  EXPECT_EQ(seen.Help, 0);
  // The form was freed after ShowModal, so Application owns nothing left over.
  EXPECT_EQ(Application->ComponentCount(), 0);
}

// FormLeft and FormTop are assigned, yet with poScreenCenter the window still lands where Centred
// puts it.
TEST(WindowProperties, ScreenCentreIgnoresFormLeftAndFormTop) {
  TWindowProbe c(nullptr);
  c.SetFormLeft(22);
  c.SetFormTop(11);
  c.SetFormWidth(300);
  c.SetFormHeight(200);
  EXPECT_EQ(ShowAndLook(c).Bounds, Centred(300, 200));
}

TEST(WindowProperties, DesignedPositionKeepsFormLeftAndFormTop) {
  TWindowProbe c(nullptr);
  c.SetPosition(poDesigned);
  c.SetFormLeft(22);
  c.SetFormTop(11);
  // With poDesigned the window keeps left 22 and top 11 and the default 500x350, so its right edge
  // is 22+500 = 522 and its bottom 11+350 = 361.
  EXPECT_EQ(ShowAndLook(c).Bounds, (TRect{22, 11, 522, 361}));
}

// Execute reads the properties only while it builds the window, so changes made while it is
// showing leave that window as it is and take effect on the next Execute.
TEST(WindowProperties, AChangeWhileShowingWaitsForTheNextWindow) {
  TWindowProbe c(nullptr);
  c.SetFormCaption("First");
  TSeen seen = ShowAndLook(c, [&] {
    c.SetFormCaption("Second");
    c.SetFormWidth(200);
  });
  EXPECT_EQ(seen.Caption, "First");
  EXPECT_EQ(seen.Bounds.Width(), 500);
  seen = ShowAndLook(c);
  EXPECT_EQ(seen.Caption, "Second");
  EXPECT_EQ(seen.Bounds.Width(), 200);
}

// ---------------------------------------------------------------------------------------------
// The shell about box's application text.

struct TAboutRun {
  std::string AppText, Caption, FirstLine, Other;
  bool Result = false;
};

// Sets the three lines, captures the box's caption and two labels while it is shown, and reads
// ApplicationText after Execute; ClearSysCalls just before Execute leaves the ShellAboutA call
// alone in the record.
TAboutRun RunAbout(const std::string& title, const std::string& first, const std::string& info) {
  TKELShellAbout about(nullptr);
  about.SetTitleLine(title);
  about.SetFirstLine(first);
  about.SetInfoLine(info);
  TAboutRun run;
  TScriptedUser user(TScript()
                         .Call([&](TForm& f) {
                           run.Caption = f.Caption();
                           run.FirstLine = FindControl(f, "FirstLine")->Caption();
                           run.Other = FindControl(f, "OtherLine")->Caption();
                         })
                         .Close());
  ClearSysCalls();
  run.Result = about.Execute();
  user.Finish();
  run.AppText = about.ApplicationText();
  return run;
}

TEST(ShellAboutText, AllEmptyGivesAHashAlone) {
  TAboutRun run = RunAbout("", "", "");
  EXPECT_TRUE(run.Result);
  // The text is title + '#' + first line even when all three are empty, so it is a lone '#', and
  // the box shows an empty caption and first line.
  EXPECT_EQ(run.AppText, "#");
  EXPECT_EQ(CallsJson(),
            std::vector<std::string>{R"({"call":"ShellAboutA","hWnd":0,"szApp":"#","szOtherStuff":"","hIcon":0})"});
  EXPECT_EQ(run.Caption, "");
  EXPECT_EQ(run.FirstLine, "");
}

TEST(ShellAboutText, IsTitleHashFirstWithNothingTrimmedOrEscaped) {
  // The text is joined byte for byte, spaces included, while the info line goes to szOtherStuff
  // and shows as the other line.
  TAboutRun run = RunAbout("  My App ", " line one", "info");
  EXPECT_EQ(run.AppText, "  My App # line one");
  EXPECT_EQ(run.Other, "info");
}

TEST(ShellAboutText, AHashInTheTitleLinePassesUnchanged) {
  // 'A#B' + '#' + 'C' gives 'A#B#C', so the title's own '#' becomes the point where the box
  // divides caption from first line.
  TAboutRun run = RunAbout("A#B", "C", "");
  EXPECT_EQ(run.AppText, "A#B#C");
  EXPECT_EQ(CallsJson(),
            std::vector<std::string>{R"({"call":"ShellAboutA","hWnd":0,"szApp":"A#B#C","szOtherStuff":"","hIcon":0})"});
  // The box splits at the first '#'.
  EXPECT_EQ(run.Caption, "A");
  EXPECT_EQ(run.FirstLine, "B#C");
}

// ---------------------------------------------------------------------------------------------
// Run-time helpers with numbers.

void CheckNumberHelpers() {
  // The rows expect half-way values to round to the even digit (2.5 with '0' gives '2', -1.25 with
  // '0.0' gives '-1.2'), -0.04 rounded to one place to lose its sign, and a format without digit
  // placeholders to come back as it is.
  struct FormatRow {
    const char* Format;
    double Value;
    const char* Text;
  };
  const FormatRow formats[] = {{"0.00", 12.5, "12.50"},
                               {"0.##", 12.5, "12.5"},
                               {"#,##0.0", 1234567.26, "1,234,567.3"},
                               {"0", 2.5, "2"},
                               {"0.0 mm", -0.04, "0.0 mm"},
                               {"0.0", -1.25, "-1.2"},
                               {"#.##", 0.5, ".5"},
                               {"x", 3, "x"}};
  for (const FormatRow& r : formats) EXPECT_EQ(FormatFloat(r.Format, r.Value), r.Text) << r.Format << " " << r.Value;
  // Blanks around the number, a sign, an exponent and a comma as decimal separator (' 2,25 ' gives
  // 2.25) are accepted; empty text, trailing characters, two signs, inf, an exponent past the
  // double range and hex raise EConvertError.
  struct ParseRow {
    const char* Text;
    std::optional<double> Value;
  };
  const ParseRow parses[] = {{"1.5", 1.5},
                             {" 2,25 ", 2.25},
                             {"+3", 3.0},
                             {"-0.5", -0.5},
                             {"1e3", 1000},
                             {"", std::nullopt},
                             {"1.5x", std::nullopt},
                             {"+-1", std::nullopt},
                             {"inf", std::nullopt},
                             {"1e999", std::nullopt},
                             {"0x10", std::nullopt}};
  for (const ParseRow& r : parses) {
    if (r.Value)
      EXPECT_EQ(StrToFloat(r.Text), *r.Value) << r.Text;
    else
      EXPECT_THROW(StrToFloat(r.Text), EConvertError) << r.Text;
  }
}

TEST(RunTimeLibrary, FormatFloatAndStrToFloatUseAPointAsDecimalSeparator) { CheckNumberHelpers(); }

// A toolkit may set the process locale from the environment; a German one makes printf and
// strtod use a comma. The helpers must not follow it. Runs where such a locale is installed.
TEST(RunTimeLibrary, NumberHelpersIgnoreTheProcessLocale) {
  // The current numeric locale is saved here and set again after the checks.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  const char* german = nullptr;
  // Tries common spellings of the German locale name; the first one that setlocale accepts stays
  // in force for the checks.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
    if (std::setlocale(LC_NUMERIC, name)) {
      german = name;
      break;
    }
  // When every name was refused, setlocale has left the locale unchanged, so skipping needs no
  // restore.
  if (!german) GTEST_SKIP() << "no German locale installed";
  CheckNumberHelpers();
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(RunTimeLibrary, StringListsRoundTripThroughFilesAndRefuseWhatIsNoFile) {
  // The process id in the folder name keeps concurrent runs from sharing files.
  const auto dir = std::filesystem::temp_directory_path() / ("kel-lists-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "list.txt").string();
  TStringList out;
  // A CRLF, an LF-only line, an empty line and a byte above 127: the load must split at both
  // endings and keep the byte, and it replaces the 'old' item.
  out.SetText("one\r\n\nthree \xE9\n");
  out.SaveToFile(file);
  TStringList in;
  in.Add("old");
  in.LoadFromFile(file);
  EXPECT_EQ(in.Items(), (std::vector<std::string>{"one", "", "three \xE9"}));
  // A folder or a missing file is an error that leaves the list as it was.
  for (const std::string& bad : {dir.string(), (dir / "missing.txt").string()}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(in.LoadFromFile(bad), EInOutError);
    EXPECT_EQ(in.Count(), 3);
  }
  // Saving to a path that is a folder raises the same error type.
  EXPECT_THROW(out.SaveToFile(dir.string()), EInOutError);
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------------------------------------
// Captions and messages.

struct TCaptionRow {
  // Bound by reference to the library's own record, so the test reads the very object that
  // LoadResString receives.
  const TResStringRec& Rec;
  int Identifier;
  const char* Text;
};

// Kept in the library's declaration order, which the list test below compares entry by entry.
const TCaptionRow kCaptions[] = {
    {SShowTipsAtStartup, 65520, "Show Tips At Startup"},
    {SOk, 65521, "Ok"},
    {SCancel, 65522, "Cancel"},
    {SNextTip, 65523, "Next Tip"},
    {SPassword, 65524, "Password"},
    {SUsername, 65525, "Username"},
    {SEnterPassword, 65526, "Please enter your password"},
    {SDatabaseLogin, 65527, "Database Login"},
    {SDidYouKnow, 65528, "Did You Know ... ?"},
    {SNoMoreTips, 65529, "No more Tips found"},
    {SInvalidLogin, 65535, "Invalid Username or Password"},
    {SAccessCodeRequired, 65504, "Access Code required"},
    {SEnterAccessCode, 65505, "Please enter the Access Code :"},
    {SMenuFile, 65506, "&File"},
    {SMenuNew, 65507, "&New"},
    {SMenuOpen, 65508, "&Open"},
    {SMenuSave, 65509, "&Save"},
    {SMenuPrint, 65510, "&Print"},
    {SMenuEdit, 65511, "&Edit"},
    {SMenuExit, 65512, "E&xit"},
    {SMenuWordwrap, 65513, "&Wordwrap"},
    {SMenuFont, 65514, "F&ont"},
    {SMenuBackground, 65515, "&Background"},
    {SAllFilesFilter, 65516, "All Files|*.*"},
    {SOpenFileTitle, 65517, "Open File"},
    {SFileNotFound, 65518, "File to open does not exist"},
    {SNoFileSpecified, 65519, "Please specify a File to open"},
    {SSaveFileAsTitle, 65488, "Save File As"},
};

// The record's fields, LoadResString by record and LoadResString by number must all give the same
// text.
TEST(Captions, EveryEntryHasItsIdentifierAndExactText) {
  for (const TCaptionRow& row : kCaptions) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(row.Rec.Identifier, row.Identifier);
    EXPECT_STREQ(row.Rec.Text, row.Text);
    EXPECT_EQ(LoadResString(row.Rec), row.Text);
    EXPECT_EQ(LoadResString(row.Identifier), row.Text);
  }
}

TEST(Captions, TheListHoldsEveryEntryInDeclarationOrder) {
  ASSERT_EQ(std::size(KELDialogStrings), std::size(kCaptions));
  for (size_t i = 0; i < std::size(kCaptions); ++i) {
    EXPECT_EQ(KELDialogStrings[i].Identifier, kCaptions[i].Identifier) << i;
    EXPECT_STREQ(KELDialogStrings[i].Text, kCaptions[i].Text) << i;
  }
}

// 12345 is none of the identifiers in the table, so the lookup gives an empty string and raises
// nothing.
TEST(Captions, AnUnknownIdentifierGivesAnEmptyString) { EXPECT_EQ(LoadResString(12345), ""); }

// ---------------------------------------------------------------------------------------------
// Language modules.

class LanguageModule : public ::testing::Test {
 protected:
  // One folder per process and test name keeps tests apart; the three locale variables are saved,
  // with nullopt for unset ones, so TearDown can restore or unset each.
  void SetUp() override {
    FDir = std::filesystem::temp_directory_path() / ("kel-lang-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FDir);
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* v = std::getenv(var);
      FSavedEnv.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  // Unloads the module first so the next test starts with the built-in captions, then puts the
  // environment back and removes the folder, ignoring errors through the error_code overload.
  void TearDown() override {
    UnloadLanguageModule();
    for (auto& [var, value] : FSavedEnv) {
      if (value)
        setenv(var.c_str(), value->c_str(), 1);
      else
        unsetenv(var.c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
  }
  std::string Write(const std::string& name, const std::string& text) {
    auto path = FDir / name;
    // Binary mode writes the text byte for byte, so the catalog sees exactly the line endings the
    // test gives.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // LC_ALL and LC_MESSAGES are cleared because either one outranks LANG in the search.
  void UseLanguage(const char* lang) {
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", lang, 1);
  }
  std::filesystem::path FDir;
  std::vector<std::pair<std::string, std::optional<std::string>>> FSavedEnv;
};

TEST_F(LanguageModule, ReplacesTheEntriesItDefines) {
  // A '#' comment line, a blank line, leading blanks and a tab before the identifier are all
  // accepted; the escapes give a quote and '!'.
  const std::string path = Write("keldialogs.de.strings",
                                 "# German captions\n"
                                 "\n"
                                 "65521 \"Jawohl\"\n"
                                 "  65522\t\"Ab\\\"bruch\\x21\"\n");
  LoadLanguageModule(path);
  EXPECT_EQ(LanguageModulePath(), path);
  EXPECT_EQ(LoadResString(SOk), "Jawohl");
  EXPECT_EQ(LoadResString(SCancel), "Ab\"bruch!");
  EXPECT_EQ(LoadResString(SPassword), "Password");  // not in the module: the built-in text
  // A component copies the text when it is created; the next one gets the new text.
  UnloadLanguageModule();
  EXPECT_EQ(LoadResString(SOk), "Ok");
  EXPECT_EQ(LanguageModulePath(), "");
}

TEST_F(LanguageModule, ABrokenCatalogIsRefusedWithItsLineAndLeavesTheTextsAlone) {
  const std::string good = Write("good.strings", "65521 \"Jawohl\"\n");
  LoadLanguageModule(good);
  const std::string bad = Write("bad.strings", "65521 \"fine\"\n65522 \"open\n");
  try {
    LoadLanguageModule(bad);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
  }
  EXPECT_EQ(LoadResString(SOk), "Jawohl");
  EXPECT_THROW(LoadLanguageModule((FDir / "missing.strings").string()), EInOutError);
}

TEST(Catalog, BadLinesAreRefusedWithTheirLineAndReason) {
  struct Row {
    const char* Text;
    const char* Says;
  };
  // 1234567 is refused as no identifier at all, while 65536 is read as a number and then refused
  // for its size.
  const Row rows[] = {
      {"abc \"x\"\n", "line 1: expected an identifier"},
      {"65521 x\n", "line 1: expected a quoted text"},
      {"\n65521 \"open\n", "line 2: unterminated text"},
      {"65521 \"a\\x4\"\n", "line 1: \\x needs two hex digits"},
      {"1234567 \"x\"\n", "line 1: expected an identifier"},
      {"65536 \"x\"\n", "line 1: identifier 65536 is above 65535"},
      {"65521 \"Ja\" \"Nein\"\n", "line 1: unexpected text after the closing quote"},
      {"# c\n65521 \"Ja\"x\n", "line 2: unexpected text after the closing quote"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Text);
    try {
      ParseCatalog(r.Text);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find(r.Says), std::string::npos) << e.what();
    }
  }
  // Blanks and a carriage return after the text are fine, and so is the largest identifier.
  EXPECT_EQ(ParseCatalog("65521 \"Ja\" \t\r\n0 \"\"\n65535 \"z\"\n"),
            (std::map<int, std::string>{{0, ""}, {65521, "Ja"}, {65535, "z"}}));
}

TEST(Catalog, TakesTheEscapesOfScriptsAndRefusesAnyOther) {
  // Quote, backslash, \n, \t, \r and \x41 are decoded, giving the text a"b\c, newline, d, tab, e,
  // carriage return, f, A.
  EXPECT_EQ(ParseCatalog("1 \"a\\\"b\\\\c\\nd\\te\\rf\\x41\"\n"),
            (std::map<int, std::string>{{1, "a\"b\\c\nd\te\rfA"}}));
  // A stray backslash is a typo; taken as the character after it, it would pass unseen.
  try {
    ParseCatalog("\n65522 \"Ab\\qbruch\"\n");
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("line 2: unknown escape \\q"), std::string::npos) << e.what();
  }
}

// The search takes the library path without its extension and adds '.<locale>.strings', trying the
// locale without its encoding (de_DE) before the language alone (de).
TEST_F(LanguageModule, IsFoundBesideTheLibraryByTheUsersLanguage) {
  const std::string library = (FDir / "libkeldialogs.so").string();
  UseLanguage("de_DE.UTF-8");
  EXPECT_EQ(FindLanguageModule(library), "");
  // The language alone when there is no module for the full locale...
  const std::string de = Write("libkeldialogs.de.strings", "65521 \"Jawohl\"\n");
  EXPECT_EQ(FindLanguageModule(library), de);
  // ...and the full locale first when there is.
  const std::string deDE = Write("libkeldialogs.de_DE.strings", "65521 \"Jawohl\"\n");
  EXPECT_EQ(FindLanguageModule(library), deDE);
  // The program's own file name serves when the library is linked in.
  const std::string program = Write("keldialogs.de.strings", "65521 \"Ja\"\n");
  EXPECT_EQ(FindLanguageModule((FDir / "keldialogs").string()), program);
  // LC_ALL, then LC_MESSAGES, come before LANG; C and POSIX mean no translation.
  setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
  EXPECT_EQ(FindLanguageModule(library), "");
  // de_AT@euro has no de_AT file, so the search falls back to the 'de' module.
  setenv("LC_ALL", "de_AT@euro", 1);
  EXPECT_EQ(FindLanguageModule(library), de);
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(FindLanguageModule(library), "");
  // Loading what was found replaces the captions.
  UseLanguage("de_DE.UTF-8");
  LoadLanguageModule(FindLanguageModule(library));
  EXPECT_EQ(LoadResString(SOk), "Jawohl");
}

}  // namespace
