// The designer window on the Qt platform, used as a person uses it: palette buttons, the
// inspector's rows, double-clicks, the context menu, saving and closing.
#ifdef KEL_HAVE_DESIGNER_WINDOW
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "KELDialogs.h"
#include "apps/keldialogs/DesignSession.h"
#include "apps/keldialogs/DesignerWindow.h"
#include "apps/keldialogs/SampleDatabase.h"
#include "host/system/SysCalls.h"
#include "scripted_run.h"

using namespace kel;
using namespace kel::app;

namespace {

namespace fs = std::filesystem;

class DesignerWindowOnPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CurrentPlatform().Name() != "qt") GTEST_SKIP() << "the designer window is a Qt window";
    dir = fs::temp_directory_path() / ("kel_designer_window_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir;
};

}  // namespace

TEST_F(DesignerWindowOnPlatform, APersonBuildsAFormSetsPropertiesAndSavesIt) {
  const std::string path = File("person.form");
  {
    auto w = TDesignerWindow::Open(path);
    w->ClickPalette("TKELPasswordDlg");
    w->ClickPalette("TKELShellAbout");
    EXPECT_EQ(w->Selected(), "ShellAbout1") << "a new component is selected";
    w->Select("PasswordDlg1");
    w->SetRow("FormCaption", "Sign in");
    w->SetRow("Sound", "bQuestion");
    w->SetRow("Fonts.Size", "12");
    w->SetRow("Fonts.Style.fsItalic", "True");
    EXPECT_EQ(w->RowText("Fonts.Style"), "[fsItalic]");
    EXPECT_EQ(w->RowText("About"), "(KEL Dialogs)");
    const auto sounds = w->OpenDropDown("Sound");
    EXPECT_EQ(sounds.front(), "bAsterix") << "value lists are sorted";

    w->SetRow("NoOfRetries", "many");
    EXPECT_NE(w->LastError().find("many"), std::string::npos) << w->LastError();
    EXPECT_EQ(w->RowText("NoOfRetries"), "3") << "a value that does not fit changes nothing";

    // Closing with unsaved edits asks; cancelling keeps the window and the edits.
    w->SetCloseQuestion([] { return TDesignerWindow::TCloseAnswer::Cancel; });
    EXPECT_FALSE(w->Close());
    EXPECT_TRUE(w->IsOpen());
    EXPECT_FALSE(fs::exists(path));
    w->SetCloseQuestion([] { return TDesignerWindow::TCloseAnswer::Save; });
    EXPECT_TRUE(w->Close());
  }
  auto reopened = TDesignSession::Open(path);
  auto* password = static_cast<TKELPasswordDlg*>(reopened->Find("PasswordDlg1"));
  EXPECT_EQ(password->FormCaption(), "Sign in");
  EXPECT_EQ(password->Sound(), bQuestion);
  EXPECT_EQ(password->Fonts()->Size(), 12);
  EXPECT_EQ(password->Fonts()->Style(), TFontStyles{fsItalic});
  EXPECT_NO_THROW(reopened->Find("ShellAbout1"));
}

TEST_F(DesignerWindowOnPlatform, DoubleClicksVerbsAndTheAboutRowRunDialogs) {
  auto w = TDesignerWindow::Open(File("run.form"));
  w->ClickPalette("TKELTipTricks");
  w->SetRow("SetupCheckbox.Checked", "False");
  w->DoubleClick("TipTricks1");  // shows nothing: no script is needed
  EXPECT_EQ(w->LastError(), "");

  w->ClickPalette("TKELPasswordDlg");
  w->SetRow("FormCaption", "From the designer");
  std::string caption;
  RunScripted(TScript().Call([&](TForm& f) { caption = f.Caption(); }).Click("BitBtn2"), [&] {
    w->DoubleClick("PasswordDlg1");
    return 0;
  });
  EXPECT_EQ(caption, "From the designer");

  const auto menu = w->ContextMenu("PasswordDlg1");
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0], "Test PasswordDlg1");
  std::vector<std::string> windows;
  auto record = [&](TForm& f) { windows.push_back(f.ClassName()); };
  RunScripted(TScript().Call(record).Click("OkButton").Call(record).Click("OkButton"), [&] {
    w->ChooseVerb("PasswordDlg1", 1);
    w->Select("PasswordDlg1");
    w->ClickEllipsis("About");
    return 0;
  });
  EXPECT_EQ(windows, (std::vector<std::string>{"TKELAboutDialogsDlgForm", "TKELAboutDialogsDlgForm"}));
  w->Select("TipTricks1");
  w->SetLinesAnswer([](std::vector<std::string>& lines) {
    lines = {"Tip one", "Tip two"};
    return true;
  });
  w->ClickEllipsis("Tips");
  EXPECT_EQ(static_cast<TKELTipTricks*>(w->Session().Find("TipTricks1"))->Tips()->Count(), 2);
  w->SetCloseQuestion([] { return TDesignerWindow::TCloseAnswer::Discard; });
  EXPECT_TRUE(w->Close());
  EXPECT_FALSE(fs::exists(File("run.form"))) << "discarded edits are not written";
}

// Text typed into a row and not yet entered is what the person sees: saving and closing take it.
TEST_F(DesignerWindowOnPlatform, TextTypedIntoARowIsTakenBySaveAndClose) {
  const std::string path = File("typed.form");
  auto w = TDesignerWindow::Open(path);
  w->ClickPalette("TKELPasswordDlg");
  w->TypeIntoRow("FormCaption", "Typed, not entered");
  w->Save();
  EXPECT_NE(Read(path).find("FormCaption = 'Typed, not entered'"), std::string::npos) << Read(path);
  EXPECT_FALSE(w->Session().IsModified());

  w->SetCloseQuestion([] { return TDesignerWindow::TCloseAnswer::Save; });
  w->TypeIntoRow("NoOfRetries", "many");
  EXPECT_FALSE(w->Close()) << "a typed value that does not fit keeps the window open";
  EXPECT_NE(w->LastError().find("many"), std::string::npos) << w->LastError();
  w->TypeIntoRow("NoOfRetries", "7");
  EXPECT_TRUE(w->Close());
  EXPECT_NE(Read(path).find("NoOfRetries = 7"), std::string::npos) << Read(path);
}

TEST_F(DesignerWindowOnPlatform, TextTypedIntoARowGoesToItsComponentWhenAnotherIsSelected) {
  auto w = TDesignerWindow::Open(File("leave.form"));
  w->ClickPalette("TKELPasswordDlg");
  w->ClickPalette("TKELShellAbout");
  w->Select("PasswordDlg1");
  w->TypeIntoRow("FormCaption", "Typed, then left");
  w->Select("ShellAbout1");
  auto* password = dynamic_cast<TKELPasswordDlg*>(w->Session().Find("PasswordDlg1"));
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->FormCaption(), "Typed, then left");
  EXPECT_TRUE(w->Session().IsModified());

  // A name typed and left renames the component; the list follows once the selection is done.
  w->TypeIntoRow("Name", "About1");
  w->Select("PasswordDlg1");
  EXPECT_EQ(w->Session().Find("About1")->ClassName(), "TKELShellAbout");
  EXPECT_EQ(w->Selected(), "PasswordDlg1");
  EXPECT_NO_THROW(w->Select("About1"));
}

// A data-aware form from the palette alone; the field-name drop-down opened with the mouse lists
// the table's fields as `designer inspect` does, and changes nothing; Del, the Edit menu and the
// undo keys act on the form, and undo gives the saved form back byte for byte.
TEST_F(DesignerWindowOnPlatform, ADataAwareFormWithItsFieldNamesDeleteAndUndo) {
  const std::string db = File("sample.db"), path = File("data.form");
  MakeSampleDatabase(db);
  auto w = TDesignerWindow::Open(path);
  w->ClickPalette("TTable");
  w->SetRow("DatabaseName", db);
  w->SetRow("TableName", "users");
  w->ClickPalette("TDataSource");
  w->SetRow("DataSet", "Table1");
  w->ClickPalette("TKELDBPasswordDlg");
  w->SetRow("DataSource", "DataSource1");
  EXPECT_EQ(w->LastError(), "");
  w->Save();
  const std::string saved = Read(path);
  ASSERT_NE(saved.find("DataSource = DataSource1"), std::string::npos) << saved;

  const std::vector<std::string> fields{"id", "name", "notes", "password", "photo"};
  std::vector<std::string> inspected;
  for (const auto& row : w->Session().Inspect(w->Session().Find("DBPasswordDlg1")))
    if (row.Path == "DataUserName") inspected = row.Values;
  EXPECT_EQ(inspected, fields);
  EXPECT_EQ(w->OpenDropDown("DataUserName"), fields);
  EXPECT_EQ(w->OpenDropDown("DataPassword"), fields);
  EXPECT_EQ(w->RowText("DataUserName"), "") << "opening the list chooses nothing";
  EXPECT_FALSE(w->Session().IsModified()) << "opening the list changes nothing";
  EXPECT_EQ(w->Title().front(), 'd') << w->Title();
  w->Save();
  EXPECT_EQ(Read(path), saved);
  // A click on an entry takes it; the rows are built once, as before.
  std::vector<std::string> rows;
  for (const auto& row : w->Session().Inspect(w->Session().Find("DBPasswordDlg1"))) rows.push_back(row.Path);
  EXPECT_EQ(w->InspectorRows(), rows);
  w->OpenDropDown("DataUserName");
  w->ChooseFromDropDown("DataUserName", "name");
  EXPECT_EQ(w->RowText("DataUserName"), "name");
  EXPECT_EQ(w->InspectorRows(), rows) << "no row squeezed in twice";
  EXPECT_EQ(w->Title().front(), '*') << w->Title();

  // Del in a row edits the row's text; on the components it deletes the selected one.
  w->Select("DataSource1");
  w->TypeIntoRow("Name", "Source");
  w->PressKeys("Del");
  EXPECT_EQ(w->ComponentNames(), (std::vector<std::string>{"Table1", "DataSource1", "DBPasswordDlg1"}));
  w->Select("DataSource1");
  w->FocusComponents();
  w->PressKeys("Del");
  EXPECT_EQ(w->ComponentNames(), (std::vector<std::string>{"Table1", "DBPasswordDlg1"}));
  w->Select("DBPasswordDlg1");
  EXPECT_EQ(w->RowText("DataSource"), "") << "the login let go of the deleted data source";
  w->PressKeys("Ctrl+Z");
  EXPECT_EQ(w->ComponentNames(), (std::vector<std::string>{"Table1", "DataSource1", "DBPasswordDlg1"}));
  w->Select("DBPasswordDlg1");
  EXPECT_EQ(w->RowText("DataSource"), "DataSource1");
  w->PressKeys("Ctrl+Shift+Z");
  EXPECT_EQ(w->ComponentNames(), (std::vector<std::string>{"Table1", "DBPasswordDlg1"}));
  w->Select("Table1");
  w->ChooseMenu("Edit", "Delete");
  EXPECT_EQ(w->ComponentNames(), (std::vector<std::string>{"DBPasswordDlg1"}));
  for (int i = 0; i < 3; ++i) w->ChooseMenu("Edit", "Undo");
  EXPECT_EQ(w->Session().Text(), saved) << "back to the saved form, byte for byte";
  EXPECT_FALSE(w->Session().IsModified());
  EXPECT_EQ(w->Title().front(), 'd') << w->Title();
  while (w->Session().CanUndo()) w->ChooseMenu("Edit", "Undo");
  EXPECT_TRUE(w->ComponentNames().empty());
  EXPECT_THROW(w->ChooseMenu("Edit", "Undo"), EInvalidOperation) << "nothing left to undo";
  w->SetCloseQuestion([] { return TDesignerWindow::TCloseAnswer::Discard; });
  EXPECT_TRUE(w->Close());
}

// A person builds the viewer's merged menus in the menu editor alone: add, caption (the item is
// named after it), sub-items, group index, shortcut, reorder, nest and out again; Ctrl+Z takes
// every edit back to the file as saved, byte for byte.
TEST_F(DesignerWindowOnPlatform, TheMenuEditorBuildsMergedMenusAndUndoes) {
  const std::string path = File("menus.form");
  auto w = TDesignerWindow::Open(path);
  w->ClickPalette("TKELTextFileView");
  w->ClickPalette("TMainMenu");
  w->Select("TextFileView1");
  EXPECT_EQ(w->OpenDropDown("Menus"), (std::vector<std::string>{"MainMenu1"}));
  w->SetRow("Menus", "MainMenu1");
  w->Save();
  const std::string saved = Read(path);

  w->DoubleClick("MainMenu1");  // opens the menu editor, as in every designer of this kind
  EXPECT_TRUE(w->MenuEditorItems().empty());
  EXPECT_THROW(w->ClickMenuEditor("DeleteItem"), EInvalidOperation) << "nothing selected";
  w->ClickMenuEditor("AddItem");
  w->SetMenuField("Caption", "&Project");
  EXPECT_EQ(w->SelectedMenuItem(), "Project1");
  w->SetMenuField("GroupIndex", "1");
  w->ClickMenuEditor("AddSubItem");
  w->SetMenuField("Caption", "&Build");
  w->SetMenuField("ShortCut", "ctrl+b");
  w->ClickMenuEditor("AddItem");  // after Build, inside Project
  w->SetMenuField("Caption", "&Clean");
  w->SetMenuField("Enabled", "False");
  w->SelectMenuItem("Project1");
  w->ClickMenuEditor("AddItem");
  w->SetMenuField("Caption", "&Tools");
  w->SetMenuField("GroupIndex", "5");
  w->ClickMenuEditor("AddItem");
  w->SetMenuField("Caption", "&Recent");
  w->ClickMenuEditor("MoveUp");
  w->ClickMenuEditor("MoveUp");
  // Clean goes into Tools: out of Project, down past it, and nested into Tools.
  w->SelectMenuItem("Clean1");
  w->ClickMenuEditor("Unnest");
  w->ClickMenuEditor("Nest");  // into the item above it: Project again
  w->ClickMenuEditor("Unnest");
  w->ClickMenuEditor("MoveDown");
  w->ClickMenuEditor("Nest");  // into Tools
  EXPECT_EQ(w->LastError(), "");
  EXPECT_EQ(w->MenuEditorItems(), (std::vector<std::string>{"&Recent", "&Project", "  &Build", "&Tools", "  &Clean"}));

  // The viewer run from the form shows them merged: Recent before File, Project in its place,
  // Tools after Edit.
  auto* view = static_cast<TKELTextFileView*>(w->Session().Find("TextFileView1"));
  std::vector<std::string> bar;
  RunScripted(TScript().Call([&](TForm& f) {
    for (TMenuItem* m : f.Menu()->ShownItems()) bar.push_back(m->Caption());
    f.Close();  // as the application would: the File menu with its Exit has given its place
  }),
              [&] { return view->Execute(); });
  EXPECT_EQ(bar, (std::vector<std::string>{"&Recent", "&Project", "&Edit", "&Tools"}));
  w->Save();
  const std::string built = Read(path);
  EXPECT_NE(built.find("      object Build1: TMenuItem\n        Caption = '&Build'\n        ShortCut = 'Ctrl+B'\n"),
            std::string::npos)
      << built;
  const char* pictures = std::getenv("KEL_DESIGNER_PICTURES");
  if (pictures) {
    w->SelectMenuItem("Build1");
    w->SaveMenuEditorPicture(std::string(pictures) + "/menu-editor.png");
  }

  while (w->Session().Text() != saved && w->Session().CanUndo()) w->ChooseMenu("Edit", "Undo");
  EXPECT_EQ(w->Session().Text(), saved) << "every menu edit undone, byte for byte";
  EXPECT_TRUE(w->MenuEditorItems().empty());
  w->ChooseMenu("Edit", "Redo");
  EXPECT_EQ(w->MenuEditorItems(), (std::vector<std::string>{"New item"})) << "the editor follows redo";
  // The editor stays on its menu renamed, and goes with it deleted.
  w->Select("MainMenu1");
  w->SetRow("Name", "AppMenu");
  EXPECT_EQ(w->MenuEditorItems(), (std::vector<std::string>{"New item"}));
  w->FocusComponents();
  w->PressKeys("Del");
  EXPECT_EQ(w->ComponentNames(), (std::vector<std::string>{"TextFileView1"}));
  EXPECT_THROW(w->MenuEditorItems(), EInvalidOperation) << "the editor closed with its menu";
  EXPECT_EQ(w->Session().Text().find("TMenuItem"), std::string::npos) << "the items went with their menu";
  w->SetCloseQuestion([] { return TDesignerWindow::TCloseAnswer::Discard; });
  EXPECT_TRUE(w->Close());
}

TEST_F(DesignerWindowOnPlatform, ADamagedFileIsReportedAndLeftAsItIs) {
  const std::string path = File("damaged.form");
  const std::string damaged = "object Form1: TForm\n  object X: TKELShellAbout\n    Sound = bLoud\n  end\nend\n";
  std::ofstream(path) << damaged;
  EXPECT_THROW(TDesignerWindow::Open(path), EFormFileError);
  EXPECT_EQ(Read(path), damaged);
}
#endif
