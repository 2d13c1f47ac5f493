// The text-file viewer: its window as built, the menu commands, the Execute-time file, menu
// merging and the way failures reach the user. Runs on every platform.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "KELDialogs.h"
#include "host/base/SysUtils.h"
#include "host/dialogs/DialogReport.h"
#include "host/printing/Printers.h"
#include "host/system/SysCalls.h"
#include "platforms/headless/HeadlessPlatform.h"
#include "tests/scripted_run.h"
#include "tests/temp_files.h"

#ifdef KEL_HAVE_QT
#include "platforms/qt/QtInspect.h"
#include "platforms/qt/QtPlatform.h"
#endif

using namespace kel;
namespace fs = std::filesystem;

namespace {

using kel::test::Read;
using kel::test::TempDir;
using kel::test::Write;

// dynamic_cast on a reference throws std::bad_cast if the running form is not the viewer's window.
TKELTextViewForm& View(TForm& f) { return dynamic_cast<TKELTextViewForm&>(f); }

// Every standard dialog and message box of a run, as the runner prints them.
struct DialogLog {
  std::vector<std::string> Lines;
  TDialogListener Previous;
  DialogLog() {
    // SetDialogListener returns the listener it replaces, which is kept for the destructor.
    Previous = SetDialogListener([this](const std::string& json) { Lines.push_back(json); });
  }
  ~DialogLog() { SetDialogListener(std::move(Previous)); }
};

// Choosing File > Exit ends the viewer's modal run.
TScript& Exit(TScript& s) { return s.Menu({"&File", "E&xit"}); }

// Every script gets Exit appended, so Execute returns once the steps are done; the result is
// Execute's.
bool RunView(TKELTextFileView& v, TScript script) {
  return RunScripted(std::move(Exit(script)), [&] { return v.Execute(); });
}

}  // namespace

TEST(TextViewDialog, DefaultsAndTheWindowAsBuilt) {
  TKELTextFileView v(nullptr);
  EXPECT_EQ(v.EditColor(), clWhite);
  EXPECT_EQ(v.WindowWidth(), 400);
  EXPECT_EQ(v.WindowHeight(), 240);
  EXPECT_EQ(v.WindowPosition(), poScreenCenter);
  EXPECT_EQ(v.Windowstate(), wsNormal);
  EXPECT_TRUE(v.BorderIcons().Empty());
  EXPECT_FALSE(v.OpenFileOnExecute());
  EXPECT_FALSE(v.Readonly());
  ASSERT_NE(v.Menus(), nullptr);
  EXPECT_EQ(v.Menus()->Items()->Count(), 0);

  bool checked = false;
  EXPECT_TRUE(RunView(v, TScript().Call([&](TForm& f) {
    TKELTextViewForm& w = View(f);
    const TSize screen = CurrentPlatform().ScreenSize();
    EXPECT_EQ(w.Width(), 400);
    EXPECT_EQ(w.Height(), 240);
    // poScreenCenter centres the window: on a screen 1920 wide the left edge is (1920 - 400) / 2 =
    // 760.
    EXPECT_EQ(w.Left(), (screen.cx - 400) / 2);
    EXPECT_EQ(w.Top(), (screen.cy - 240) / 2);
    EXPECT_TRUE(w.BorderIcons().Empty());
    EXPECT_EQ(w.Caption(), "");
    EXPECT_EQ(w.Color(), clBtnFace);
    // With no application menu given, the window's menu is its own MainMenu.
    EXPECT_EQ(w.Menu(), w.MainMenu);
    EXPECT_EQ(w.Editor->Color(), clWhite);
    EXPECT_EQ(w.Editor->Align(), alClient);
    EXPECT_TRUE(w.Editor->PlainText());
    EXPECT_TRUE(w.Editor->WantTabs());
    EXPECT_FALSE(w.Editor->HideSelection());
    EXPECT_FALSE(w.Editor->HideScrollBars());
    EXPECT_EQ(w.Editor->ScrollBars(), ssBoth);
    EXPECT_FALSE(w.Editor->ReadOnly());
    // Captions with their '&' access keys, and group indexes (File 1, Edit 2, items 0) by which
    // application menus are merged later on.
    const struct {
      TMenuItem* Item;
      const char* Caption;
      int Group;
    } items[] = {{w.FileMenu, "&File", 1},
                 {w.NewItem, "&New", 0},
                 {w.OpenItem, "&Open", 0},
                 {w.SaveItem, "&Save", 0},
                 {w.FileDivider1, "-", 0},
                 {w.PrintItem, "&Print", 0},
                 {w.FileDivider2, "-", 0},
                 {w.ExitItem, "E&xit", 0},
                 {w.EditMenu, "&Edit", 2},
                 {w.WordwrapItem, "&Wordwrap", 0},
                 {w.EditDivider, "-", 0},
                 {w.FontItem, "F&ont", 0},
                 {w.BackgroundItem, "&Background", 0}};
    for (const auto& i : items) {
      EXPECT_EQ(i.Item->Caption(), i.Caption);
      EXPECT_EQ(i.Item->GroupIndex(), i.Group) << i.Caption;
      EXPECT_TRUE(i.Item->Visible()) << i.Caption;
    }
    EXPECT_FALSE(w.WordwrapItem->Checked());
    EXPECT_EQ(w.OpenDialog->Filter(), "All Files|*.*");
    EXPECT_EQ(w.OpenDialog->Title(), "Open File");
    EXPECT_EQ(w.SaveDialog->Filter(), "All Files|*.*");
    EXPECT_EQ(w.SaveDialog->Title(), "Save File As");
    // Only ofPathMustExist: the save dialog refuses a path whose folder does not exist, as the
    // Save test below shows.
    EXPECT_EQ(w.SaveDialog->Options(), TOpenOptions{ofPathMustExist});
    EXPECT_EQ(w.FontDialog->Device(), fdBoth);
    EXPECT_EQ(w.FontDialog->MinFontSize(), 0);
    EXPECT_EQ(w.FontDialog->MaxFontSize(), 0);
    EXPECT_EQ(w.ColorDialog->Options(), TColorDialogOptions{cdSolidColor});
    // Set last, so that a Call that never ran or stopped early fails the check after the run.
    checked = true;
  })));
  // The run returning true without this set would mean the checks above never ran.
  EXPECT_TRUE(checked);
}

TEST(TextViewDialog, MenuFlagsHideTheirItems) {
  using Setter = void (TKELTextFileView::*)(bool);
  const struct {
    // A pointer to one of the component's menu flag setters, called with false.
    Setter Set;
    // The components that flag must hide; every other name in all must stay visible.
    std::vector<std::string> Hidden;
  } cases[] = {
      {&TKELTextFileView::SetMenuDividers, {"FileDivider1", "FileDivider2", "EditDivider"}},
      {&TKELTextFileView::SetMenuOptions, {"EditMenu"}},
      {&TKELTextFileView::SetMenuNew, {"NewItem"}},
      {&TKELTextFileView::SetMenuOpen, {"OpenItem"}},
      {&TKELTextFileView::SetMenuSave, {"SaveItem"}},
      {&TKELTextFileView::SetMenuPrint, {"PrintItem"}},
      {&TKELTextFileView::SetMenuWordWrap, {"WordwrapItem"}},
      {&TKELTextFileView::SetMenuFont, {"FontItem"}},
      {&TKELTextFileView::SetMenuBackground, {"BackgroundItem"}},
  };
  // The components' names, as FindComponent finds them on the running window.
  const std::vector<std::string> all{"FileMenu",    "NewItem",      "OpenItem",      "SaveItem", "FileDivider1",
                                     "PrintItem",   "FileDivider2", "ExitItem",      "EditMenu", "WordwrapItem",
                                     "EditDivider", "FontItem",     "BackgroundItem"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Hidden.front());
    TKELTextFileView v(nullptr);
    (v.*c.Set)(false);
    RunView(v, TScript().Call([&](TForm& f) {
      for (const auto& name : all) {
        // ASSERT_NE inside the lambda returns only from the lambda, skipping the remaining names
        // for this case.
        auto* item = dynamic_cast<TMenuItem*>(f.FindComponent(name));
        ASSERT_NE(item, nullptr) << name;
        const bool hidden = std::find(c.Hidden.begin(), c.Hidden.end(), name) != c.Hidden.end();
        EXPECT_EQ(item->Visible(), !hidden) << name;
      }
    }));
  }
  // Without the Edit menu, its items cannot be reached whatever their own flags say.
  TKELTextFileView v(nullptr);
  // With the Edit menu hidden, a script choosing Edit > Font cannot be played and the error comes
  // out of Execute.
  v.SetMenuOptions(false);
  // The script is given through a TScriptedUser held in scope rather than RunView, so Execute is
  // called directly.
  TScriptedUser user(TScript().Menu({"&Edit", "F&ont"}));
  EXPECT_THROW(v.Execute(), EScriptError);
  // And without the File menu there is no way to Exit: the window is left by its close box.
  TKELTextFileView noFile(nullptr);
  noFile.SetMenuFile(false);
  // biSystemMenu gives the window a close box, the only way out once the File menu is hidden.
  noFile.SetBorderIcons({biSystemMenu});
  // A window left by its close box still makes Execute return true.
  EXPECT_TRUE(RunScripted(TScript().Close(), [&] { return noFile.Execute(); }));
}

TEST(TextViewDialog, OpenShowsTheNameInCapitalsAndTheHandlerSeesItAsChosen) {
  TempDir dir;
  // A name with two-byte letters: the capitalised caption must differ from it, yet the handler
  // must see it as chosen.
  const std::string file = dir / "Notes-\xC3\xA9t\xC3\xA9.txt";
  Write(file, "first line\r\nsecond\r\n");
  TKELTextFileView v(nullptr);
  v.SetEditorCaption("start");
  std::string seen;
  v.SetOnOpenFile([&](TObject* Sender) { seen = dynamic_cast<TForm*>(Sender)->Caption(); });
  RunView(v, TScript().Menu({"&File", "&Open"}).AnswerDialog("open", {file}).Call([&](TForm& f) {
    // The caption is the whole path in capitals, not the name as chosen.
    EXPECT_EQ(f.Caption(), UpperCase(file));
    EXPECT_NE(f.Caption(), file);
    EXPECT_EQ(View(f).Editor->Text(), "first line\r\nsecond\r\n");
    // A text ending in CR LF counts as two lines; the last break adds no empty line.
    EXPECT_EQ(View(f).Editor->Lines()->Count(), 2);
  }));
  // The handler ran before the caption was capitalised, so it saw the name exactly as chosen.
  EXPECT_EQ(seen, file);
}

TEST(TextViewDialog, CancellingOpenOrSaveStillCapitalisesAndSaveProposesTheCaption) {
  TKELTextFileView v(nullptr);
  v.SetEditorCaption("my notes.txt");
  DialogLog log;
  RunView(v, TScript()
                 .Menu({"&File", "&Open"})
                 .AnswerDialog("open", {"cancel"})
                 .Expect("window", "Caption", "MY NOTES.TXT")
                 .Call([](TForm& f) { f.SetCaption("again.txt"); })
                 .Menu({"&File", "&Save"})
                 .AnswerDialog("save", {"cancel"})
                 .Call([](TForm& f) {
                   // Save proposes the window's caption as the file name, before capitalising it.
                   EXPECT_EQ(View(f).SaveDialog->FileName(), "again.txt");
                   EXPECT_EQ(f.Caption(), "AGAIN.TXT");
                 })
                 .Menu({"&File", "&New"})
                 .Expect("window", "Caption", "")
                 .Menu({"&File", "&Save"})
                 .AnswerDialog("save", {"cancel"})
                 .Call([](TForm& f) { EXPECT_EQ(View(f).SaveDialog->FileName(), ""); }));
  // Three lines: the open dialog and two save dialogs.
  ASSERT_EQ(log.Lines.size(), 3u);
  // The first save dialog, logged with its title, filter, options, proposed name and a null answer
  // for cancel.
  EXPECT_EQ(
      log.Lines[1],
      "{\"dialog\":\"save\",\"Title\":\"Save File As\",\"Filter\":\"All Files|*.*\",\"Options\":[\"ofPathMustExist\"],"
      "\"FileName\":\"again.txt\",\"answer\":null}");
}

TEST(TextViewDialog, SaveWritesTheTextAndRaisesOnSaveFile) {
  TempDir dir;
  // The length 7 keeps the embedded NUL, which a C string would end at; the bytes must be written
  // back unchanged.
  Write(dir / "in.txt", std::string("a\0b\r\nc\xFF", 7));
  TKELTextFileView v(nullptr);
  v.SetOpenFilename(dir / "in.txt");
  v.SetOpenFileOnExecute(true);
  int saved = 0;
  v.SetOnSaveFile([&](TObject*) { ++saved; });
  RunView(v, TScript()
                 .Menu({"&File", "&Save"})
                 .AnswerDialog("save", {dir / "out.txt"})
                 .Expect("window", "Caption", UpperCase(dir / "out.txt")));
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(Read(dir / "out.txt"), std::string("a\0b\r\nc\xFF", 7));
  // The save dialog will not take a folder that does not exist.
  TKELTextFileView w(nullptr);
  TScriptedUser user(TScript().Menu({"&File", "&Save"}).AnswerDialog("save", {dir / "nowhere/out.txt"}));
  // ofPathMustExist makes the save dialog refuse a folder that does not exist, and the scripted
  // answer fails.
  EXPECT_THROW(w.Execute(), EScriptError);
}

// The caption is the name in capitals; on a file system that tells cases apart that names a
// folder that does not exist, so Save proposes the real name last opened or saved instead.
TEST(TextViewDialog, SaveAfterOpenOrSaveProposesTheRealNameAndSavesAgain) {
  TempDir dir;
  // a is opened and saved to; b is saved to; "xalpha" and "xyalpha" are the texts each gets.
  const std::string a = dir / "a.txt", b = dir / "b.txt";
  Write(a, "alpha\n");
  TKELTextFileView v(nullptr);
  v.SetEditorCaption("notes");
  std::vector<std::string> seen;
  v.SetOnOpenFile([&](TObject* w) { seen.push_back("open " + static_cast<TForm*>(w)->Caption()); });
  v.SetOnSaveFile([&](TObject* w) { seen.push_back("save " + static_cast<TForm*>(w)->Caption()); });
  DialogLog log;
  RunView(v, TScript()
                 .Menu({"&File", "&Open"})
                 .AnswerDialog("open", {a})
                 .Expect("window", "Caption", UpperCase(a))
                 .Type("Editor", "x")
                 .Menu({"&File", "&Save"})
                 .AnswerDialog("save", {a})
                 .Type("Editor", "y")
                 .Menu({"&File", "&Save"})
                 .AnswerDialog("save", {b})
                 .Menu({"&File", "&Save"})
                 .AnswerDialog("save", {"cancel"})
                 .Expect("window", "Caption", UpperCase(b))
                 .Menu({"&File", "&New"})
                 .Menu({"&File", "&Save"})
                 .AnswerDialog("save", {"cancel"}));
  std::vector<std::string> proposed;
  for (const std::string& line : log.Lines)
    if (const size_t at = line.find("\"FileName\":\""); line.find("\"dialog\":\"save\"") != std::string::npos)
      proposed.push_back(line.substr(at + 12, line.find('"', at + 12) - at - 12));
  // After Open a and Save a, Save proposes a, not the capitalised caption; after Save b it
  // proposes b; after New it proposes nothing.
  EXPECT_EQ(proposed, (std::vector<std::string>{a, a, b, ""}));
  EXPECT_EQ(Read(a), "xalpha\n");
  EXPECT_EQ(Read(b), "xyalpha\n");
  // The handlers still see the names as chosen, before they turn into capitals.
  EXPECT_EQ(seen, (std::vector<std::string>{"open " + a, "save " + a, "save " + b}));
}

// Ctrl+N/O/S/P only when asked for, and only for the commands a person could choose.
TEST(TextViewDialog, FileShortcutsAreOptInAndFollowTheMenu) {
  TKELTextFileView off(nullptr);
  // Without SetFileShortcuts, Ctrl+N neither clears the editor nor does Ctrl+S open a dialog.
  RunView(off, TScript().Type("Editor", "kept").Key("Ctrl+N").Key("Ctrl+S").Expect("Editor", "Text", "kept"));
  TKELTextFileView on(nullptr);
  // With shortcuts on, Ctrl+S still does nothing because its Save item is hidden below.
  on.SetFileShortcuts(true);
  on.SetMenuSave(false);
  DialogLog log;
  RunView(on, TScript()
                  .Type("Editor", "gone")
                  .Key("Ctrl+N")
                  .Expect("Editor", "Text", "")
                  .Key("Ctrl+O")
                  .AnswerDialog("open", {"cancel"})
                  .Key("Ctrl+S")  // its item is hidden
                  .Key("Ctrl+P")
                  .AnswerDialog("print", {"cancel"}));
  // Two dialogs only: open and print; the hidden Save gave no save dialog.
  ASSERT_EQ(log.Lines.size(), 2u);
  EXPECT_NE(log.Lines[0].find("\"dialog\":\"open\""), std::string::npos);
  EXPECT_NE(log.Lines[1].find("\"dialog\":\"print\""), std::string::npos);
}

TEST(TextViewDialog, TheExecuteTimeFileLoadsWithoutEventOrCaption) {
  TempDir dir;
  Write(dir / "start.txt", "line one\nline two");
  TKELTextFileView v(nullptr);
  v.SetEditorCaption("Viewer");
  v.SetOpenFilename(dir / "start.txt");
  v.SetOpenFileOnExecute(true);
  int opened = 0;
  v.SetOnOpenFile([&](TObject*) { ++opened; });
  // The Execute-time file fills the editor, but the caption stays the one set before.
  RunView(v, TScript().Expect("window", "Caption", "Viewer").Expect("Editor", "Text", "line one\nline two"));
  // OnOpenFile is not raised for the file loaded at Execute.
  EXPECT_EQ(opened, 0);
}

TEST(TextViewDialog, TheTwoMessagesOfTheExecuteTimeFile) {
  TempDir dir;
  const struct {
    // The file name to load at Execute, and the message the user is expected to see for it.
    std::string Name, Message;
  } cases[] = {{"", "Please specify a File to open"},
               {dir / "missing.txt", "File to open does not exist"},
               {dir.Path.string(), "File to open does not exist"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TKELTextFileView v(nullptr);
    v.SetOpenFilename(c.Name);
    v.SetOpenFileOnExecute(true);
    DialogLog log;
    // The message is answered and the run goes on with an empty editor; Execute still returns
    // true.
    EXPECT_TRUE(RunView(v, TScript().AnswerMessage("OK").Expect("Editor", "Text", "")));
    ASSERT_EQ(log.Lines.size(), 1u);
    EXPECT_EQ(log.Lines[0], "{\"message\":\"" + c.Message + "\",\"type\":\"mtCustom\",\"button\":\"OK\"}");
  }
}

// A named pipe is no missing file: the message says what it is, and nothing waits for a writer.
TEST(TextViewDialog, AnExecuteTimeNameThatIsAPipeIsCalledOne) {
  TempDir dir;
  const std::string fifo = dir / "pipe";
  // mkfifo makes a named pipe, and opening one for reading would wait for a writer; the viewer
  // must report it without waiting.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TKELTextFileView v(nullptr);
  v.SetOpenFilename(fifo);
  v.SetOpenFileOnExecute(true);
  DialogLog log;
  EXPECT_TRUE(RunView(v, TScript().AnswerMessage("OK").Expect("Editor", "Text", "")));
  ASSERT_EQ(log.Lines.size(), 1u);
  // The pipe's path appears in quotes, escaped as \" inside the JSON.
  EXPECT_EQ(log.Lines[0], "{\"message\":\"\\\"" + fifo +
                              "\\\" is a named pipe (FIFO), not a file that can be opened.\",\"type\":\"mtCustom\","
                              "\"button\":\"OK\"}");
}

TEST(TextViewDialog, OnExecuteDecidesTheSizeButNotTheCaption) {
  TKELTextFileView v(nullptr);
  v.SetEditorCaption("before");
  v.SetOnExecute([&](TObject* Sender) {
    // The sender is the component itself, not its window.
    EXPECT_EQ(Sender, &v);
    // Applied: the window is built after OnExecute, with the width set here.
    v.SetWindowWidth(523);
    v.SetEditorCaption("after");
  });
  RunView(v, TScript().Expect("window", "Width", "523").Expect("window", "Caption", "before"));
  // The component keeps "after", but the window shown has the caption from before the handler ran.
  EXPECT_EQ(v.EditorCaption(), "after");
}

TEST(TextViewDialog, NoSoundWhateverSoundSays) {
  TKELTextFileView v(nullptr);
  v.SetSound(bCriticalStop);
  // Cleared first, so only the calls made during this run are looked at.
  ClearSysCalls();
  RunView(v, TScript());
  for (const auto& c : RecordedSysCalls()) EXPECT_NE(c.Name, "MessageBeep");
}

TEST(TextViewDialog, AnApplicationMenuMergesByGroupIndex) {
  TMainMenu app(nullptr);
  std::vector<std::string> clicked;
  // Adds a top-level menu with one "&Go" item whose click records the top menu's caption.
  auto add = [&](const std::string& caption, uint8_t group) {
    auto* top = new TMenuItem(&app);
    top->SetCaption(caption);
    top->SetGroupIndex(group);
    auto* item = new TMenuItem(&app);
    item->SetCaption("&Go");
    // caption is captured by value because the handler is called after add has returned; clicked
    // is captured by reference.
    item->SetOnClick([&clicked, caption](TObject*) { clicked.push_back(caption); });
    top->Add(item);
    app.Items()->Add(top);
  };
  add("&Tools", 5);
  add("&Project", 0);
  add("&Help", 9);
  // Group 2, like the viewer's Edit menu, which it takes the place of in the bar.
  add("&Edit2", 2);  // takes the place of the Edit menu
  TKELTextFileView v(nullptr);
  v.SetMenus(&app);
  RunView(v, TScript()
                 .Call([](TForm& f) {
                   std::vector<std::string> shown;
                   for (TMenuItem* m : f.Menu()->ShownItems()) shown.push_back(m->Caption());
                   // The bar is ordered by group index: Project 0, File 1, Edit2 2, Tools 5, Help
                   // 9.
                   EXPECT_EQ(shown, (std::vector<std::string>{"&Project", "&File", "&Edit2", "&Tools", "&Help"}));
                 })
                 .Menu({"&Tools", "&Go"})
                 .Menu({"&Project", "&Go"}));
  // Each Go ran its own handler, in the order chosen.
  EXPECT_EQ(clicked, (std::vector<std::string>{"&Tools", "&Project"}));
  // An application menu freed before the next run is merged no more, not read after its end.
  {
    TMainMenu gone(nullptr);
    // The menu is freed at the end of this block, before the next run.
    v.SetMenus(&gone);
  }
  // Menus is not null here, as it is not for a new component.
  EXPECT_NE(v.Menus(), nullptr);
  // Only the viewer's two own menus, File and Edit, remain in the bar.
  RunView(v, TScript().Call([](TForm& f) { EXPECT_EQ(f.Menu()->ShownItems().size(), 2u); }));
}

// The application frees its merged menu, or one of its items, while the window is open: the
// window's menu bar follows at once and never offers an item that is gone.
TEST(TextViewDialog, AMergedMenuFreedWhileTheWindowIsOpenLeavesItsBar) {
  auto app = std::make_unique<TMainMenu>(nullptr);
  auto addTop = [](TMainMenu& menu, const std::string& caption, uint8_t group) {
    // Items are owned by menu, so freeing the menu frees them too.
    auto* top = new TMenuItem(&menu);
    top->SetCaption(caption);
    top->SetGroupIndex(group);
    auto* item = new TMenuItem(&menu);
    item->SetCaption("&Go");
    top->Add(item);
    menu.Items()->Add(top);
    return top;
  };
  addTop(*app, "&Tools", 5);
  TMenuItem* help = addTop(*app, "&Help", 9);
  TKELTextFileView v(nullptr);
  v.SetMenus(app.get());
  auto shown = [](TForm& f) {
    std::string out;
    for (TMenuItem* m : f.Menu()->ShownItems()) out += m->Caption() + " ";
    return out;
  };
  auto opensByAlt = [](TForm& f, char letter) {
#ifdef KEL_HAVE_QT
    if (CurrentPlatform().Name() == "qt") return QtMenuOpenedByAlt(f, letter);
#endif
    (void)f, (void)letter;
    return std::string();
  };
  RunView(v, TScript()
                 .Call([&](TForm& f) {
                   EXPECT_EQ(shown(f), "&File &Edit &Tools &Help ");
                   if (CurrentPlatform().Name() == "qt") {
                     EXPECT_EQ(opensByAlt(f, 'h'), "&Help");
                   }
                   // A top-level item is freed while it is on the bar.
                   delete help;
                   EXPECT_EQ(shown(f), "&File &Edit &Tools ");
                   EXPECT_EQ(opensByAlt(f, 'h'), "") << "the bar still shows a freed item";
                   app.reset();
                   EXPECT_EQ(shown(f), "&File &Edit ");
                   EXPECT_EQ(opensByAlt(f, 't'), "") << "the bar still shows a freed menu";
                   // Alt+F opens File on Qt; elsewhere opensByAlt always returns an empty string.
                   EXPECT_EQ(opensByAlt(f, 'f').empty(), CurrentPlatform().Name() != "qt");
                 })
                 .Menu({"&File", "&New"}));
}

TEST(TextViewDialog, WordwrapFontAndBackground) {
  TKELTextFileView v(nullptr);
  // The component's font and colour are copied to the editor when the window is built.
  v.EditFonts()->SetName("Mono");
  v.SetEditColor(clYellow);
  RunView(v, TScript()
                 .Call([](TForm& f) {
                   EXPECT_EQ(View(f).Editor->Font()->Name(), "Mono");
                   EXPECT_EQ(View(f).Editor->Color(), clYellow);
                 })
                 .Menu({"&Edit", "&Wordwrap"})
                 .Call([](TForm& f) {
                   // Each Wordwrap choice toggles its check mark and the editor's word wrap.
                   EXPECT_TRUE(View(f).WordwrapItem->Checked());
                   EXPECT_TRUE(View(f).Editor->WordWrap());
                 })
                 .Menu({"&Edit", "&Wordwrap"})
                 .Call([](TForm& f) { EXPECT_FALSE(View(f).Editor->WordWrap()); })
                 .Menu({"&Edit", "F&ont"})
                 .AnswerDialog("font", {"Serif", "14", "bold"})
                 .Menu({"&Edit", "&Background"})
                 .AnswerDialog("color", {"clNavy"})
                 .Menu({"&Edit", "&Background"})
                 .AnswerDialog("color", {"cancel"})
                 .Call([](TForm& f) {
                   const TFont& font = *View(f).Editor->Font();
                   EXPECT_EQ(font.Name(), "Serif");
                   EXPECT_EQ(font.Size(), 14);
                   EXPECT_EQ(font.Style(), TFontStyles{fsBold});
                   EXPECT_EQ(View(f).Editor->Color(), clNavy);
                 }));
  // The font chosen in the window is not copied back to the component.
  EXPECT_EQ(v.EditFonts()->Name(), "Mono");  // nothing goes back to the component
}

TEST(TextViewDialog, TypingTabsAndReadonly) {
  TKELTextFileView v(nullptr);
  RunView(v, TScript()
                 .Type("Editor", "a")
                 .Key("Tab")
                 .Type("b")
                 .Key("Enter")
                 .Type("c")
                 .Key("Backspace")
                 .Expect("Editor", "Text", "a\tb\n"));
  TKELTextFileView ro(nullptr);
  ro.SetReadonly(true);
  // A read-only editor takes neither typing nor Enter.
  RunView(ro, TScript().Type("Editor", "typed").Key("Enter").Expect("Editor", "Text", ""));
}

TEST(TextViewDialog, AFailedCommandIsShownAndTheWindowStaysOpen) {
  TempDir dir;
  Write(dir / "kept.txt", "kept\n");
  TKELTextFileView v(nullptr);
  v.SetEditorCaption("caption");
  v.SetOpenFilename(dir / "kept.txt");
  v.SetOpenFileOnExecute(true);
  DialogLog log;
  RunView(v, TScript()
                 .Menu({"&File", "&Open"})
                 .AnswerDialog("open", {dir / "missing.txt"})
                 .AnswerMessage("OK")
                 // The editor was cleared before the failure; the caption is left as it was.
                 .Expect("Editor", "Text", "")
                 .Expect("window", "Caption", "caption")
                 .Type("Editor", "new text")
                 .Menu({"&File", "&Save"})
                 // No file can be made there, not even by root.
                 .AnswerDialog("save", {"/proc/kel-view-test.txt"})
                 .AnswerMessage("OK")
                 .Expect("Editor", "Text", "new text"));
  // Four lines: open dialog, error message, save dialog, error message.
  ASSERT_EQ(log.Lines.size(), 4u);
  EXPECT_NE(log.Lines[1].find("\"type\":\"mtError\""), std::string::npos) << log.Lines[1];
  EXPECT_NE(log.Lines[1].find("missing.txt"), std::string::npos) << log.Lines[1];
  // The failed Save elsewhere left the file loaded at Execute untouched.
  EXPECT_EQ(Read(dir / "kept.txt"), "kept\n");
}

TEST(TextViewDialog, AFailureLoadingTheExecuteTimeFileLeavesExecute) {
  TKELTextFileView v(nullptr);
  // Reading this file fails with an error, and Execute is left with EInOutError instead of a
  // message.
  v.SetOpenFilename("/proc/self/mem");
  v.SetOpenFileOnExecute(true);
  const int before = Application->ComponentCount();
  // An empty script: no step is reached before the load fails.
  TScriptedUser user(TScript{});
  EXPECT_THROW(v.Execute(), EInOutError);
  // No component is left behind: the window made for this run is freed.
  EXPECT_EQ(Application->ComponentCount(), before);  // the window is freed
  EXPECT_EQ(Application->ActiveModalForm(), nullptr);
}

#ifdef KEL_HAVE_QT
TEST(TextViewDialog, OnQtOnlyTheLinesInViewArePaintedAndAltOpensMenus) {
  if (CurrentPlatform().Name() != "qt") GTEST_SKIP() << "Qt peers only";
  TempDir dir;
  {
    std::ofstream out(dir / "long.txt", std::ios::binary);
    // 200000 short lines, many more than fit in the view.
    for (int i = 0; i < 200000; ++i) out << "line " << i << "\n";
  }
  TKELTextFileView v(nullptr);
  v.SetOpenFilename(dir / "long.txt");
  v.SetOpenFileOnExecute(true);
  RunView(v, TScript().Call([](TForm& f) {
    TRichEdit& editor = *View(f).Editor;
    GrabQtPeer(editor);  // paints it
    const std::string shown = InspectQtPeer(editor).Text;
    // rfind at offset 0 tests that the text starts with the first two lines.
    EXPECT_EQ(shown.rfind("line 0\nline 1\n", 0), 0u) << shown;
    // Fewer than 60 line breaks: only the rows in view were given to the widget.
    EXPECT_LT(std::count(shown.begin(), shown.end(), '\n'), 60) << "rows painted";
    // A keystroke at the very end shows there, the view following the caret.
    editor.MoveCaret(TCaretMove::TextEnd, false);
    editor.SetSelText("Z");
    GrabQtPeer(editor);
    const std::string after = InspectQtPeer(editor).Text;
    // After a character is typed at the very end, the last line and the new text are what is
    // painted.
    EXPECT_NE(after.find("line 199999\nZ\n"), std::string::npos) << after;
    EXPECT_EQ(QtMenuOpenedByAlt(f, 'f'), "&File");
    EXPECT_EQ(QtMenuOpenedByAlt(f, 'e'), "&Edit");
  }));
}
#endif

TEST(TextViewDialog, EditorCaretSelectionAndClipboard) {
  TKELTextFileView v(nullptr);
  RunView(v, TScript().Call([](TForm& f) {
    TRichEdit& e = *View(f).Editor;
    // Byte offsets: "caf" 0 to 2, the accented letter 3 and 4, CR 5, LF 6, "ab" 7 and 8, end 9.
    e.SetText("caf\xC3\xA9\r\nab");
    // Arrows step over whole characters: an accented letter and a CRLF are one step each.
    e.SetCaret(0, false);
    e.MoveCaret(TCaretMove::LineEnd, false);
    // The caret is a byte offset; the line's end is before its CR at 5.
    EXPECT_EQ(e.CaretPos(), 5u);
    e.MoveCaret(TCaretMove::CharLeft, false);
    EXPECT_EQ(e.CaretPos(), 3u);
    e.MoveCaret(TCaretMove::CharRight, false);
    e.MoveCaret(TCaretMove::CharRight, false);
    // From 3 one step passes the two-byte letter to 5, the next passes CR LF to 7.
    EXPECT_EQ(e.CaretPos(), 7u);
    e.MoveCaret(TCaretMove::CharLeft, false);
    EXPECT_EQ(e.CaretPos(), 5u);
    // Up and down keep the character column; a short line takes its end.
    e.SetCaret(4, false);  // inside the two bytes of the accented letter: back to its start
    EXPECT_EQ(e.CaretPos(), 3u);
    e.MoveCaret(TCaretMove::LineDown, false);
    // Column 3 in characters; "ab" has only two, so the caret takes the line's end at 9.
    EXPECT_EQ(e.CaretPos(), 9u);
    e.MoveCaret(TCaretMove::LineUp, false);
    // Back up, the column 3 kept from before gives offset 3 again.
    EXPECT_EQ(e.CaretPos(), 3u);
    // Select with Shift, copy, and paste at the end.
    e.SetCaret(0, false);
    e.MoveCaret(TCaretMove::LineEnd, true);
    EXPECT_EQ(e.SelText(), "caf\xC3\xA9");
    e.CopyToClipboard();
    e.MoveCaret(TCaretMove::TextEnd, false);
    e.PasteFromClipboard();
    // The copied line is pasted after "ab", without a line break.
    EXPECT_EQ(e.Text(), "caf\xC3\xA9\r\nabcaf\xC3\xA9");
    // Backspace removes the whole character; Enter types the text's own line break.
    e.DeleteBackward();
    // One DeleteBackward removes both bytes of the accented letter.
    EXPECT_EQ(e.Text(), "caf\xC3\xA9\r\nabcaf");
    e.SelectAll();
    e.CutToClipboard();
    EXPECT_EQ(e.Text(), "");
    e.PasteFromClipboard();
    EXPECT_EQ(e.Text(), "caf\xC3\xA9\r\nabcaf");
    // The cut and paste leave the text as it was, but it counts as modified.
    EXPECT_TRUE(e.Modified());
  }));
}

// Typing runs undo as one step, a move ends a run, a paste and a Backspace are a step each; find
// goes both ways and replace all is one step; Ctrl+Z after the last step does nothing.
TEST(TextViewDialog, EditorUndoRedoFindAndReplace) {
  TKELTextFileView v(nullptr);
  RunView(v, TScript()
                 .Call([](TForm& f) {
                   TRichEdit& e = *View(f).Editor;
                   // CR LF breaks, so offsets count two bytes per break; the caret goes after
                   // "one".
                   e.SetText("one two\r\nTwo\r\n");
                   e.SetCaret(3, false);
                 })
                 .Type(" and")
                 .Key("Backspace")
                 .Type("d")
                 .Key("Ctrl+Z")  // the "d": typing after a Backspace is a run of its own
                 .Key("Ctrl+Y")
                 .Key("Ctrl+Z")
                 .Call([](TForm& f) {
                   TRichEdit& e = *View(f).Editor;
                   e.MoveCaret(TCaretMove::TextEnd, false);
                   e.SetSelText("three");
                   // SetSelText at the end counts as a paste, one undo step.
                   EXPECT_EQ(e.Text(), "one an two\r\nTwo\r\nthree");
                   ASSERT_TRUE(e.Undo());  // the paste
                   EXPECT_EQ(e.Text(), "one an two\r\nTwo\r\n");
                   ASSERT_TRUE(e.Undo());  // the Backspace
                   // The undone Backspace puts the d of "and" back and the caret after it, at 7.
                   EXPECT_EQ(e.CaretPos(), 7u);
                   ASSERT_TRUE(e.Undo());  // " and", typed as one run
                   EXPECT_EQ(e.Text(), "one two\r\nTwo\r\n");
                   EXPECT_FALSE(e.Undo());
                   ASSERT_TRUE(e.Redo());
                   EXPECT_EQ(e.Text(), "one and two\r\nTwo\r\n");
                   // Find: forward from the selection's end, backward from its start.
                   e.SetCaret(0, false);
                   ASSERT_TRUE(e.FindText("two", true, {}));
                   // From the caret at 0, "two" is found at 8 in "one and two".
                   EXPECT_EQ(e.SelStart(), 8u);
                   ASSERT_TRUE(e.FindText("two", true, {}));
                   // The next find starts after that match: "Two" at 13, so matching ignores case
                   // by default.
                   EXPECT_EQ(e.SelStart(), 13u);
                   // Nothing follows 13 but "Two" and its break, so the search fails and the
                   // selection stays.
                   EXPECT_FALSE(e.FindText("two", true, {true, false}));
                   EXPECT_EQ(e.SelStart(), 13u);  // kept
                   ASSERT_TRUE(e.FindText("two", false, {}));
                   // Backward from the selection's start at 13 finds 8 again.
                   EXPECT_EQ(e.SelStart(), 8u);
                   // The selected "two" is replaced and the next match, "Two", is selected.
                   EXPECT_TRUE(e.ReplaceText("two", "2", {}));  // replaces, finds "Two"
                   EXPECT_EQ(e.Text(), "one and 2\r\nTwo\r\n");
                   EXPECT_EQ(e.SelText(), "Two");
                   // Both o's, in any case, become 0; the return value counts them.
                   EXPECT_EQ(e.ReplaceAllText("O", "0", {}), 2u);
                   EXPECT_EQ(e.Text(), "0ne and 2\r\nTw0\r\n");
                   // One Undo restores every replacement at once.
                   ASSERT_TRUE(e.Undo());
                   EXPECT_EQ(e.Text(), "one and 2\r\nTwo\r\n");
                   e.GoToLine(1);
                   // 11 is just after the first CR LF, where the second line starts.
                   EXPECT_EQ(e.CaretPos(), 11u);
                   e.GoToLine(99);
                   // A line past the end puts the caret at the text's end, 16.
                   EXPECT_EQ(e.CaretPos(), 16u);
                 }));
}

// The find bar is opt-in; its keys belong to the window and leave the menu bar as it was built.
TEST(TextViewDialog, FindBarKeysAndControls) {
  TKELTextFileView plain(nullptr);
  RunView(plain, TScript().Call([](TForm& f) {
    EXPECT_EQ(f.FindComponent("FindBar"), nullptr);
    // Without the find bar, Ctrl+F is no shortcut of the window.
    EXPECT_FALSE(f.HasShortCut({TKey::F, {ssCtrl}}));
  }));
  TKELTextFileView v(nullptr);
  v.SetFindBar(true);
  int menuItems = 0;
  TScript s;
  s.Call([&](TForm& f) {
    View(f).Editor->SetText("one two\nTwo two\nthree\n");
    menuItems = View(f).MainMenu->Items()->Count();
    // The bar exists but is hidden until Ctrl+F.
    EXPECT_FALSE(dynamic_cast<TControl*>(f.FindComponent("FindBar"))->Visible());
  });
  s.Key("Ctrl+F").Type("FindText", "two").Click("FindNext");
  s.Call([](TForm& f) {
    EXPECT_TRUE(dynamic_cast<TControl*>(f.FindComponent("FindBar"))->Visible());
    // First "two" in "one two\nTwo two\nthree\n" starts at 4.
    EXPECT_EQ(View(f).Editor->SelStart(), 4u);
  });
  s.Key("F3").Key("F3");
  // F3 twice: "Two" at 8, then "two" at 12.
  s.Call([](TForm& f) { EXPECT_EQ(View(f).Editor->SelStart(), 12u); });
  s.Key("Shift+F3");
  // Shift+F3 searches backward from 12 to the match at 8.
  s.Call([](TForm& f) { EXPECT_EQ(View(f).Editor->SelStart(), 8u); });  // "Two": any case
  s.Check("MatchCase").Key("Ctrl+H").Type("ReplaceText", "2").Click("ReplaceAll");
  // With MatchCase checked only the two lowercase "two"s are replaced, not "Two".
  s.Expect("FindStatus", "Caption", "2 replaced");
  s.Key("Ctrl+G").Type("LineNumber", "3").Click("GoToLine");
  s.Call([&](TForm& f) {
    EXPECT_EQ(View(f).Editor->Text(), "one 2\nTwo 2\nthree\n");
    EXPECT_EQ(View(f).Editor->CaretPos(), 12u);
    // The bar's shortcuts added no items to the menu bar.
    EXPECT_EQ(View(f).MainMenu->Items()->Count(), menuItems);
  });
  s.Key("Ctrl+Z");
  // One Ctrl+Z undoes the whole replace all.
  s.Call([](TForm& f) { EXPECT_EQ(View(f).Editor->Text(), "one two\nTwo two\nthree\n"); });
  s.Type("FindText", "absent").Click("FindNext").Expect("FindStatus", "Caption", "Not found");
  RunView(v, std::move(s));
}

// The desktop's clipboard holds text: bytes of a file that are not UTF-8 (Latin-1, a stray NUL)
// cut and pasted within the editor still come back as they were, on every platform.
TEST(TextViewDialog, CutAndPasteKeepBytesThatAreNotUtf8) {
  TKELTextFileView v(nullptr);
  RunView(v, TScript().Call([](TForm& f) {
    TRichEdit& e = *View(f).Editor;
    // Latin-1 bytes, a valid two-byte letter and a lead byte without its continuation.
    const std::string bytes = "caf\xE9 \xA9 ok \xC3\xA9 bad \xC3(";
    e.SetText("[" + bytes + "]");
    e.SetCaret(1, false);
    // The selection's length is given in bytes: the cut leaves exactly "[]".
    e.SetSelLength(bytes.size());
    e.CutToClipboard();
    EXPECT_EQ(e.Text(), "[]");
    e.PasteFromClipboard();
    EXPECT_EQ(e.Text(), "[" + bytes + "]");
    e.SelectAll();
    e.CopyToClipboard();
    e.MoveCaret(TCaretMove::TextEnd, false);
    e.PasteFromClipboard();
    // Copying the whole text and pasting it at the end gives the bytes twice, unchanged.
    EXPECT_EQ(e.Text(), "[" + bytes + "][" + bytes + "]");
  }));
}

namespace {
// Null on any platform other than the headless one.
HeadlessPlatform* HeadlessNow() { return dynamic_cast<HeadlessPlatform*>(&CurrentPlatform()); }

// The lines the platform printed: the headless record, or the text of the PDF that the Qt
// platform's PDF printer wrote.
std::vector<std::string> PrintedLines(const std::string& pdf) {
  std::vector<std::string> out;
  // Headless: the text drawing operations of every page of the last job, in order.
  if (HeadlessNow()) {
    for (const auto& page : HeadlessNow()->Jobs.back().Pages)
      for (const auto& op : page)
        if (op.Kind == TDrawOp::Text) out.push_back(op.Str);
    return out;
  }
  const std::string txt = pdf + ".txt";
  // Failure to convert is returned as one line, so the comparison shows it.
  if (std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()) != 0) return {"pdftotext failed"};
  std::ifstream in(txt);
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(" \f") != std::string::npos) out.push_back(line.substr(line.find_first_not_of(" \f")));
  fs::remove(txt);
  return out;
}
}  // namespace

// A keystroke in a line of tens of megabytes (a minified file, say) costs the keystroke: the
// caret's column is counted only for a move up or down, and then a slice at a time.
TEST(TextViewDialog, AKeystrokeInAHugeLineNeverCopiesTheLine) {
  TempDir dir;
  std::string wide;  // 140,000 bytes of two-byte characters: slices cut some of them
  // 70000 two-byte characters, 140000 bytes.
  for (int i = 0; i < 70000; ++i) wide += "\xC3\xA9";
  // 48 shifted left by 20: 50,331,648 bytes, 48 blocks of one MiB.
  const uint64_t huge = uint64_t{48} << 20;
  {
    std::ofstream out(dir / "huge.txt", std::ios::binary);
    const std::string block(1 << 20, 'a');
    for (uint64_t i = 0; i < huge >> 20; ++i) out << block;
    // The first line is the huge one; then two lines of the wide text, the second followed by x,
    // and a final line break.
    out << "\n" << wide << "\n" << wide << "x\n";
  }
  TRichEdit e(nullptr);
  e.Lines()->LoadFromFile(dir / "huge.txt");
  // The caret goes to the end of the huge first line, before its line break.
  e.SetCaret(huge, false);
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 40; ++i) e.SetSelText("z");
  // Copying the line at every keystroke took over ten seconds here; now it is a fraction of one.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  // Forty z's were added to the first line: it now ends at huge + 40.
  EXPECT_EQ(e.Buffer().LineEnd(0), huge + 40);

  // second starts after the first line's break; third starts after second's 140000 bytes and its
  // break.
  const uint64_t second = huge + 41, third = second + wide.size() + 1;
  // Before the last character of the second line: column 69999 in characters.
  e.SetCaret(second + 2 * 69999, false);
  e.MoveCaret(TCaretMove::LineDown, false);
  // The third line has 70001 characters, so the column exists there.
  EXPECT_EQ(e.CaretPos(), third + 2 * 69999);
  e.MoveCaret(TCaretMove::LineDown, false);
  // Down again reaches the empty line after the final break, which ends the text.
  EXPECT_EQ(e.CaretPos(), e.Buffer().Size());
  e.MoveCaret(TCaretMove::LineUp, false);
  e.MoveCaret(TCaretMove::LineUp, false);
  // Up twice over the empty line returns to column 69999, not to column 0.
  EXPECT_EQ(e.CaretPos(), second + 2 * 69999) << "the column is kept over the short last line";
}

TEST(TextViewDialog, PrintsEveryLineWhateverPageRangeWasChosen) {
  // The process id in the name keeps runs in parallel from sharing the PDF.
  const std::string pdf =
      (fs::temp_directory_path() / ("kel-view-print-" + std::to_string(::getpid()) + ".pdf")).string();
  const struct {
    std::string Text;
    std::vector<std::string> Answer;
  } cases[] = {{"one\ntwo\nthree", {}}, {"one\r\ntwo\r\nthree\r\n", {"2-5"}}, {"one\ntwo\nthree\n", {"1"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(JsonQuote(c.Text));
    // A new printer for each case, so no job or output target carries over.
    SetPrinterObject(std::make_unique<TPrinter>());
    if (HeadlessNow()) HeadlessNow()->Jobs.clear();
    // On Qt the job is printed to this PDF file, which PrintedLines reads.
    if (!HeadlessNow()) Printer()->SetPrinter("PDF file", "pdf", pdf.c_str(), 0);
    TKELTextFileView v(nullptr);
    v.EditFonts()->SetName("Courier");
    DialogLog log;
    RunView(v, TScript()
                   .Call([&](TForm& f) { View(f).Editor->SetText(c.Text); })
                   .Menu({"&File", "&Print"})
                   .AnswerDialog("print", c.Answer));
    EXPECT_EQ(PrintedLines(pdf), (std::vector<std::string>{"one", "two", "three"}));
    if (HeadlessNow()) {
      // The last drawing on the first page uses the font set on the component.
      EXPECT_EQ(HeadlessNow()->Jobs.back().Pages.at(0).back().Font.Name, "Courier");
    }
    ASSERT_EQ(log.Lines.size(), 1u);
    // Only the page numbers option is offered in the print dialog.
    EXPECT_EQ(log.Lines[0].rfind("{\"dialog\":\"print\",\"Options\":[\"poPageNums\"],\"answer\":{", 0), 0u)
        << log.Lines[0];
    fs::remove(pdf);
  }
  // The printer is replaced again, so later tests do not print to the PDF.
  SetPrinterObject(std::make_unique<TPrinter>());
}

TEST(TextViewDialog, APrinterThatFailsIsShownACancelledJobIsNotAndTheWindowStaysOpen) {
  if (!HeadlessNow()) GTEST_SKIP() << "the failing printers are the headless platform's";
  // The headless platform's printers, offline and jammed ones among them.
  HeadlessNow()->PrinterList = HeadlessPrinters();
  SetPrinterObject(std::make_unique<TPrinter>());
  TKELTextFileView v(nullptr);
  DialogLog log;
  std::string many;
  for (int i = 0; i < 400; ++i) many += "line " + std::to_string(i) + "\n";
  RunView(v, TScript()
                 .Call([&](TForm& f) { View(f).Editor->SetText(many); })
                 .Menu({"&File", "&Print"})
                 .AnswerDialog("print", {"Offline Printer"})
                 .AnswerMessage("OK")
                 .Menu({"&File", "&Print"})
                 .AnswerDialog("print", {"Jammed Printer"})
                 .AnswerMessage("OK")
                 .Expect("window", "Caption", "")
                 // Cancel in the progress window ends the job and says nothing more.
                 .Call([](TForm&) { Printer()->SetProgressDelay(std::chrono::milliseconds(0)); })
                 .Menu({"&File", "&Print"})
                 .AnswerDialog("print", {"Headless Printer"})
                 .Click("Cancel")
                 .Expect("window", "Caption", ""));
  // Five lines: print, error, print, error, print; the cancelled job adds no message.
  ASSERT_EQ(log.Lines.size(), 5u);
  EXPECT_NE(log.Lines[1].find("\"type\":\"mtError\""), std::string::npos) << log.Lines[1];
  EXPECT_NE(log.Lines[3].find("\"type\":\"mtError\""), std::string::npos) << log.Lines[3];
  EXPECT_EQ(log.Lines[4].rfind("{\"dialog\":\"print\"", 0), 0u) << log.Lines[4];
  EXPECT_TRUE(HeadlessNow()->Jobs.back().Aborted) << "the cancelled job was given up";
  // After the jammed printer's error no job is left printing.
  EXPECT_FALSE(Printer()->Printing()) << "the jammed job was aborted";
  SetPrinterObject(std::make_unique<TPrinter>());
}

namespace {

std::string Status(TForm& f) {
  auto* bar = dynamic_cast<TStatusBar*>(f.FindComponent("StatusBar"));
  // "(none)" when the window has no status bar.
  return bar ? bar->SimpleText() : "(none)";
}

}  // namespace

// Off, the window has no bar and its caption no mark; on, the bar follows the caret, the edits,
// a save and the text's own line breaks.
TEST(TextViewDialog, StatusBarFollowsTheCaretEditsAndLineBreaks) {
  TKELTextFileView off(nullptr);
  off.SetEditorCaption("notes");
  RunView(off, TScript().Type("Editor", "x").Call([](TForm& f) {
    EXPECT_EQ(Status(f), "(none)");
    // Typing off leaves the caption without the modified mark.
    EXPECT_EQ(f.Caption(), "notes");
  }));

  TempDir dir;
  const struct {
    std::string text, style;
  } kTexts[] = {{"", "LF"}, {"ab\ncd", "LF"}, {"ab\r\ncd\n", "CR LF"}, {"ab\rcd", "CR"}};
  for (const auto& t : kTexts) {
    SCOPED_TRACE(t.style);
    Write(dir / "in.txt", t.text);
    TKELTextFileView v(nullptr);
    v.SetStatusBar(true);
    v.SetOpenFilename(dir / "in.txt");
    v.SetOpenFileOnExecute(true);
    RunView(v, TScript().Call([&](TForm& f) { EXPECT_EQ(Status(f), "Line 1, Column 1   " + t.style); }));
  }

  // Second line "c" plus a two-byte letter: after End the column counts characters, 3, not bytes.
  Write(dir / "in.txt", "ab\r\nc\xC3\xA9\r\n");
  TKELTextFileView v(nullptr);
  v.SetStatusBar(true);
  v.SetOpenFilename(dir / "in.txt");
  v.SetOpenFileOnExecute(true);
  std::vector<std::string> seen;
  auto see = [&](TForm& f) { seen.push_back(Status(f)); };
  RunView(v, TScript()
                 .Key("Down")
                 .Key("End")
                 .Call(see)
                 .Type("Editor", "x")
                 .Call(see)
                 .Call([](TForm& f) { View(f).Editor->SetCaret(1, false); })  // as a click does
                 .Call(see)
                 .Menu({"&File", "&Save"})
                 .AnswerDialog("save", {dir / "out.txt"})
                 .Call(see));
  EXPECT_EQ(seen, (std::vector<std::string>{"Line 2, Column 3   CR LF", "Line 2, Column 4   CR LF   Modified",
                                            "Line 1, Column 2   CR LF   Modified", "Line 1, Column 2   CR LF"}));
}

// Each command with each answer: whether it goes on, what the window then shows and what was
// saved. Off, New drops a changed text without a word.
TEST(TextViewDialog, ConfirmDiscardAsksBeforeAChangedTextIsDropped) {
  TKELTextFileView off(nullptr);
  off.SetEditorCaption("notes");
  // With ConfirmDiscard off, New must drop the changed text and log nothing.
  DialogLog offLog;
  RunView(off, TScript()
                   .Type("Editor", "changed")
                   .Expect("window", "Caption", "notes")
                   .Menu({"&File", "&New"})
                   .Expect("Editor", "Text", ""));
  EXPECT_TRUE(offLog.Lines.empty());

  TempDir dir;
  const std::string out = dir / "out.txt";
  const struct {
    std::string command, answer, save;  // save: the save dialog's answer, if it is asked
    // The text expected once the command is answered; when none, the window has closed.
    std::optional<std::string> text;    // none: the window closed
    // caption gets '*' while the text is changed, and is in capitals after a save or open dialog
    // was cancelled; written is what reached out.txt.
    std::string caption, written;
  } kCases[] = {
      {"New", "Cancel", "", "changed", "*notes", ""},
      {"New", "Discard", "", "", "", ""},
      {"New", "Save", out, "", "", "changed"},
      {"New", "Save", "cancel", "changed", "*NOTES", ""},  // not saved: New is abandoned
      {"Open", "Cancel", "", "changed", "*notes", ""},
      {"Open", "Discard", "", "changed", "*NOTES", ""},  // the open dialog came, and was cancelled
      {"Exit", "Cancel", "", "changed", "*notes", ""},
      {"Exit", "Discard", "", std::nullopt, "", ""},
      {"close", "Cancel", "", "changed", "*notes", ""},
      {"close", "Save", out, std::nullopt, "", "changed"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command + " " + c.answer + " " + c.save);
    fs::remove(out);
    TKELTextFileView v(nullptr);
    v.SetEditorCaption("notes");
    v.SetConfirmDiscard(true);
    v.SetBorderIcons({biSystemMenu});  // a close box
    DialogLog log;
    TScript s;
    s.Type("Editor", "changed").Expect("window", "Caption", "*notes");
    if (c.command == "close")
      s.Close();
    else
      s.Menu({"&File", c.command == "New" ? "&New" : c.command == "Open" ? "&Open" : "E&xit"});
    s.AnswerMessage(c.answer);
    if (!c.save.empty()) s.AnswerDialog("save", {c.save});
    // After Discard, Open shows its dialog, which is cancelled here.
    if (c.command == "Open" && c.answer == "Discard") s.AnswerDialog("open", {"cancel"});
    if (c.text) {
      s.Expect("Editor", "Text", *c.text).Expect("window", "Caption", c.caption);
      // Modified is cleared, so the Exit that follows ends the run without asking again.
      s.Call([](TForm& f) { View(f).Editor->SetModified(false); });
      Exit(s);
    }
    EXPECT_TRUE(RunScripted(std::move(s), [&] { return v.Execute(); }));
    ASSERT_FALSE(log.Lines.empty());
    // The first line logged is the question, with the button that answered it.
    EXPECT_NE(log.Lines[0].find("\"button\":\"" + c.answer + "\""), std::string::npos) << log.Lines[0];
    // An empty string when out.txt was never written.
    EXPECT_EQ(fs::exists(out) ? Read(out) : "", c.written);
  }
}
