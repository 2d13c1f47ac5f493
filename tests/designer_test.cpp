// The form designer's model and its commands: editing a form file through the registered
// editors, saving it, and what a damaged file does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "KELDialogs.h"
#include "apps/keldialogs/DesignSession.h"
#include "apps/keldialogs/DesignerCommands.h"
#include "apps/keldialogs/Runner.h"
#include "apps/keldialogs/SampleDatabase.h"
#include "host/base/ScopeGuard.h"
#include "host/formfiles/FormFiles.h"
#include "host/graphics/Graphics.h"
#include "host/system/SysCalls.h"
#include "scripted_run.h"

using namespace kel;
using namespace kel::app;

namespace {

namespace fs = std::filesystem;

class Designer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("kel_designer_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string File(const std::string& name) const { return (dir / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  struct Result {
    int status;
    std::string out, err;
  };
  static Result Command(std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = DesignerCommand(args, out, err);
    return {status, out.str(), err.str()};
  }

  static std::vector<std::pair<std::string, std::string>> Values(TDesignSession& s, const std::string& name) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& row : s.Inspect(s.Find(name))) out.emplace_back(row.Path, row.Value);
    return out;
  }

  fs::path dir;
};

}  // namespace

TEST_F(Designer, AFormEditedAndSavedReadsBackWithTheSameValues) {
  const std::string path = File("edited.form");
  std::vector<std::pair<std::string, std::string>> password, tips;
  {
    TDesignSession session(path);
    TComponent* p = session.Add("TKELPasswordDlg");
    TComponent* t = session.Add("TKELTipTricks");
    EXPECT_EQ(p->Name(), "PasswordDlg1");
    EXPECT_EQ(session.Add("TKELPasswordDlg")->Name(), "PasswordDlg2");
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"FormCaption", "Sign in"}, {"Sound", "bQuestion"}, {"Fonts.Size", "11"},      {"Fonts.Style.fsBold", "True"},
        {"Passwordchar", "*"},      {"NoOfRetries", "5"},   {"Fonts.Color", "clNavy"}, {"Position", "poDesigned"}};
    for (const auto& [row, value] : edits) session.SetProperty(p, row, value);
    session.SetProperty(t, "SetupCheckbox.Checked", "False");
    session.SetProperty(t, "Color", "clYellow");
    EXPECT_TRUE(session.IsModified());
    session.Save();
    EXPECT_FALSE(session.IsModified());
    password = Values(session, "PasswordDlg1");
    tips = Values(session, "TipTricks1");
  }
  auto reopened = TDesignSession::Open(path);
  EXPECT_EQ(Values(*reopened, "PasswordDlg1"), password);
  EXPECT_EQ(Values(*reopened, "TipTricks1"), tips);
  EXPECT_FALSE(reopened->IsModified());
  const std::string text = Read(path);
  EXPECT_NE(text.find("FormCaption = 'Sign in'"), std::string::npos) << text;
  EXPECT_NE(text.find("Fonts.Style = [fsBold]"), std::string::npos) << text;
}

TEST_F(Designer, ADamagedFormFileGivesItsPlaceAndLosesNothing) {
  const std::string path = File("damaged.form");
  const std::string damaged =
      "object Form1: TForm\n  object PasswordDlg1: TKELPasswordDlg\n    FormWidth = 'wide'\n  end\nend\n";
  Write(path, damaged);
  try {
    TDesignSession::Open(path);
    FAIL() << "a damaged file opened";
  } catch (const EFormFileError& e) {
    EXPECT_EQ(e.Line, 3);
    EXPECT_EQ(e.Column, 17);
  }
  for (auto args : std::vector<std::vector<std::string>>{
           {"inspect", "--form", path, "--component", "PasswordDlg1"},
           {"set", "--form", path, "--component", "PasswordDlg1", "--set", "FormWidth=400"},
           {"add", "TKELShellAbout", "--form", path}}) {
    SCOPED_TRACE(args[0]);
    const Result r = Command(args);
    EXPECT_EQ(r.status, ExitUsage);
    EXPECT_NE(r.err.find(path + ":3:17: "), std::string::npos) << r.err;
    EXPECT_EQ(Read(path), damaged) << "the file is left as it was";
  }
}

TEST_F(Designer, RefusedEditsChangeNothingOnDisk) {
  const std::string path = File("refused.form");
  ASSERT_EQ(Command({"add", "TKELPasswordDlg", "--form", path}).status, ExitTrue);
  const std::string saved = Read(path);
  struct Case {
    const char* set;
    const char* why;
  };
  for (const Case& c :
       {Case{"About=mine", "read-only"}, Case{"FormWidth=wide", "FormWidth"}, Case{"Fonts=x", "read-only"},
        Case{"NoSuchRow=1", "NoSuchRow"}, Case{"Name=Not A Name", "Not A Name"}}) {
    SCOPED_TRACE(c.set);
    // A good value before the bad one is not saved either: the command saves all or nothing.
    const Result r =
        Command({"set", "--form", path, "--component", "PasswordDlg1", "--set", "FormCaption=changed", "--set", c.set});
    EXPECT_EQ(r.status, ExitUsage);
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_EQ(Read(path), saved);
  }
}

// A file that holds one dialog is edited as that dialog, the page setup dialog too (it is a
// common dialog, not a TKELDialogComponent); components are not added into a dialog.
TEST_F(Designer, AFileHoldingOneDialogIsThatDialog) {
  for (const std::string cls : {"TKELShellAbout", "TKELPageSetupDialog"}) {
    SCOPED_TRACE(cls);
    const std::string path = File("single.form");
    Write(path, "object Dialog1: " + cls + "\nend\n");
    auto session = TDesignSession::Open(path);
    ASSERT_EQ(session->Components().size(), 1u);
    EXPECT_EQ(session->Components()[0], session->Root());
    EXPECT_EQ(session->Verbs(session->Find("Dialog1")).front(), "Test Dialog1");
    EXPECT_THROW(session->Add("TKELPasswordDlg"), EInvalidOperation);
    EXPECT_EQ(session->Root()->ComponentCount(), 0);
  }
}

// A Save As that fails leaves the form where it was: the next Save goes to the file it came from.
TEST_F(Designer, AFailedSaveAsKeepsTheFormsFile) {
  const std::string path = File("first.form");
  TDesignSession session(path);
  session.Add("TKELShellAbout");
  EXPECT_THROW(session.SaveAs(File("no such folder/second.form")), EInOutError);
  EXPECT_EQ(session.Path(), path);
  EXPECT_TRUE(session.IsModified());
  session.Save();
  EXPECT_NE(Read(path).find("ShellAbout1"), std::string::npos);
}

// A form file may hold a password: saving keeps who may read it, and a link stays a link.
TEST_F(Designer, SavingKeepsTheFilesPermissionsAndLink) {
  const std::string real = File("real.form"), link = File("link.form");
  ASSERT_EQ(Command({"add", "TKELPasswordDlg", "--form", real, "--set", "Password=s3cret"}).status, ExitTrue);
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("real.form", link);
  for (const std::string& path : {real, link}) {
    SCOPED_TRACE(path);
    auto session = TDesignSession::Open(path);
    session->SetProperty(session->Find("PasswordDlg1"), "FormCaption", "Saved through " + path);
    session->Save();
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(Read(real).find("Saved through " + path), std::string::npos) << Read(real);
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"link.form", "real.form"})) << "no temporary file is left behind";
}

// A name the saved file could not give back is refused: none (references to the component would
// be dropped), nil (read as no component) and the form's own (a component on it cannot share it).
TEST_F(Designer, NamesThatWouldNotReadBackAreRefused) {
  const std::string path = File("names.form");
  Write(path,
        "object Form1: TForm\n  object DBPasswordDlg1: TKELDBPasswordDlg\n    DataSource = DataSource1\n  end\n"
        "  object DataSource1: TDataSource\n  end\nend\n");
  {
    auto session = TDesignSession::Open(path);
    TComponent* source = session->Find("DataSource1");
    for (const char* name : {"Form1", "FORM1", "", "nil", "Nil"}) {
      SCOPED_TRACE(name);
      EXPECT_THROW(session->SetProperty(source, "Name", name), EPropertyError);
      EXPECT_EQ(source->Name(), "DataSource1");
    }
    session->SetProperty(source, "Name", "Logins");
    session->Save();
  }
  auto reopened = TDesignSession::Open(path);
  auto* login = static_cast<TKELDBPasswordDlg*>(reopened->Find("DBPasswordDlg1"));
  EXPECT_EQ(login->DataSource(), reopened->Find("Logins"));

  // A new component does not take the form's name either.
  const std::string named = File("named.form");
  Write(named, "object PasswordDlg1: TForm\nend\n");
  {
    auto session = TDesignSession::Open(named);
    EXPECT_EQ(session->Add("TKELPasswordDlg")->Name(), "PasswordDlg2");
    session->Save();
  }
  EXPECT_NO_THROW(TDesignSession::Open(named)->Find("PasswordDlg2")) << Read(named);
}

// Running a dialog from the designer may change its component (the tip dialog keeps the state of
// its start-up check box): the inspector shows the new value, so the form counts as edited and
// closing asks before dropping it. A run that changes nothing leaves the form as it was.
TEST_F(Designer, ADialogRunThatChangesItsComponentIsAnEdit) {
  TDesignSession session(File("run.form"));
  TComponent* tips = session.Add("TKELTipTricks");
  session.Save();
  RunScripted(TScript().Click("OkBtn"), [&] {
    session.DoubleClick(tips);
    return 0;
  });
  EXPECT_FALSE(session.IsModified());
  RunScripted(TScript().Uncheck("SetupCheck").Click("OkBtn"), [&] {
    session.ExecuteVerb(tips, 0);
    return 0;
  });
  EXPECT_FALSE(static_cast<TKELTipTricks*>(tips)->SetupCheckbox()->Checked());
  EXPECT_TRUE(session.IsModified());
}

// The tour's form files (a plain component or a form as root) open in the designer and save back
// as they read; what the designer writes is read by the runner's reader the same way.
TEST_F(Designer, TheToursFormsOpenInTheDesigner) {
  // Their tables open the tour's sample database, which the tour writes to out/ first.
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  TScopeGuard back([&] { fs::current_path(previous); });
  MakeSampleDatabase("out/sample.db");
  int opened = 0;
  for (const auto& entry : fs::directory_iterator(KEL_TOUR_DIR)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".kel" && ext != ".form") continue;
    SCOPED_TRACE(entry.path().string());
    auto session = TDesignSession::Open(entry.path().string());
    EXPECT_FALSE(session->Components().empty());
    EXPECT_FALSE(session->IsModified());
    const std::string text = session->Text();
    std::unique_ptr<TComponent> again(ReadComponent(text, nullptr));
    EXPECT_EQ(WriteComponent(*again), text);
    ++opened;
  }
  EXPECT_GE(opened, 4);
}

// A data-aware form built from the palette alone: a table, its data source and a login that
// refers to it; deleting the data source clears the login's reference as the framework's free
// notification does, and the deletion is saved.
TEST_F(Designer, DeletingAComponentClearsWhatReferredToIt) {
  const std::string path = File("delete.form");
  {
    TDesignSession session(path);
    TComponent* table = session.Add("TTable");
    TComponent* source = session.Add("TDataSource");
    TComponent* login = session.Add("TKELDBPasswordDlg");
    EXPECT_EQ(table->Name(), "Table1");
    EXPECT_EQ(source->Name(), "DataSource1");
    session.SetProperty(source, "DataSet", "Table1");
    session.SetProperty(login, "DataSource", "DataSource1");
    EXPECT_EQ(session.Delete(table), std::vector<std::string>{"DataSource1.DataSet"});
    EXPECT_EQ(static_cast<TDataSource*>(source)->DataSet(), nullptr);
    session.Save();
  }
  const Result deleted = Command({"delete", "--form", path, "--component", "DataSource1"});
  EXPECT_EQ(deleted.status, ExitTrue) << deleted.err;
  EXPECT_EQ(deleted.out, "{\"deleted\":\"DataSource1\",\"cleared\":[\"DBPasswordDlg1.DataSource\"]}\n");
  auto reopened = TDesignSession::Open(path);
  EXPECT_THROW(reopened->Find("DataSource1"), EInvalidOperation);
  EXPECT_EQ(static_cast<TKELDBPasswordDlg*>(reopened->Find("DBPasswordDlg1"))->DataSource(), nullptr);
  EXPECT_EQ(Read(path).find("DataSource"), std::string::npos) << Read(path);
  EXPECT_THROW(reopened->Delete(reopened->Root()), EInvalidOperation);
  EXPECT_EQ(Command({"delete", "--form", path, "--component", "Nobody"}).status, ExitUsage);
}

// Every edit can be undone, back to the very bytes of the form file, and redone.
TEST_F(Designer, UndoGivesBackTheFormFileByteForByte) {
  const std::string path = File("undo.form");
  Write(path,
        "object Form1: TForm\n  object Staff: TTable\n    TableName = 'staff'\n  end\n"
        "  object StaffSource: TDataSource\n    DataSet = Staff\n  end\n"
        "  object Login: TKELDBPasswordDlg\n    DataSource = StaffSource\n    DataUserName = 'login'\n  end\nend\n");
  auto session = TDesignSession::Open(path);
  const std::string original = session->Text();
  EXPECT_FALSE(session->CanUndo());

  std::vector<std::string> states{original};
  const std::vector<std::function<void()>> edits = {
      [&] { session->Add("TKELPasswordDlg"); },
      [&] { session->SetProperty(session->Find("PasswordDlg1"), "FormCaption", "Grüße 日本"); },
      [&] { session->SetProperty(session->Find("Login"), "Fonts.Size", "12"); },
      [&] { session->SetProperty(session->Find("PasswordDlg1"), "Name", "Ask"); },
      [&] { session->Delete(session->Find("StaffSource")); },
      [&] { session->SetSetting(session->Find("Ask"), "Scramble", "'Tab'#9'here'"); },
  };
  for (const auto& edit : edits) {
    edit();
    states.push_back(session->Text());
    EXPECT_NE(states.back(), states[states.size() - 2]);
  }
  EXPECT_EQ(session->Text().find("StaffSource"), std::string::npos);
  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(session->CanUndo());
    session->Undo();
    EXPECT_EQ(session->Text(), states[i - 1]) << "undo " << i;
  }
  EXPECT_FALSE(session->CanUndo());
  EXPECT_FALSE(session->IsModified()) << "undone back to the file as opened";
  auto* login = static_cast<TKELDBPasswordDlg*>(session->Find("Login"));
  EXPECT_EQ(login->DataSource(), session->Find("StaffSource")) << "the reference comes back with its target";
  for (size_t i = 1; i < states.size(); ++i) {
    session->Redo();
    EXPECT_EQ(session->Text(), states[i]) << "redo " << i;
  }
  EXPECT_FALSE(session->CanRedo());
  // A new edit after an undo starts a new line of history.
  session->Undo();
  session->SetProperty(session->Find("Ask"), "Tag", "7");
  EXPECT_FALSE(session->CanRedo());
  // What changes nothing is no edit: one undo takes the value away.
  session->SetProperty(session->Find("Ask"), "Tag", "7");
  session->Undo();
  EXPECT_EQ(session->Text().find("Tag = 7"), std::string::npos) << "setting the same value again left a step";
}

// The menu editor's edits (add, rename, nest, reorder, group index, delete with sub-items) are
// edits like any other: each undone gives back the form file byte for byte, and redone again.
TEST_F(Designer, MenuEditsUndoToTheSameBytes) {
  const std::string path = File("menus.form");
  Write(path, "object Form1: TForm\n  object TextFileView1: TKELTextFileView\n  end\nend\n");
  auto session = TDesignSession::Open(path);
  std::vector<std::string> states{session->Text()};
  auto item = [&](const std::string& name) { return static_cast<TMenuItem*>(session->Find(name)); };
  const std::vector<std::function<void()>> edits = {
      [&] { session->Add("TMainMenu"); },
      [&] { session->SetProperty(session->Find("TextFileView1"), "Menus", "MainMenu1"); },
      [&] { EXPECT_EQ(session->AddMenuItem(session->Find("MainMenu1"), 9, "&Tools")->Name(), "Tools1"); },
      [&] { EXPECT_EQ(session->AddMenuItem(session->Find("MainMenu1"), 0, "&Project")->Name(), "Project1"); },
      [&] { EXPECT_EQ(session->AddMenuItem(item("Tools1"), 0, "-")->Name(), "N1"); },
      [&] { session->AddMenuItem(item("Tools1"), 0, "&Count"); },
      [&] { session->SetProperty(item("Project1"), "GroupIndex", "1"); },
      [&] { session->SetProperty(item("Count1"), "Name", "CountItem"); },
      [&] { session->SetProperty(item("CountItem"), "ShortCut", "ctrl+k"); },
      [&] { session->MoveMenuItem(item("N1"), session->Find("MainMenu1"), 1); },      // out, between the two
      [&] { session->MoveMenuItem(item("Tools1"), session->Find("MainMenu1"), 0); },  // reorder
      [&] { session->MoveMenuItem(item("Project1"), item("Tools1"), 9); },            // nest
      [&] { session->Delete(item("Project1")); },
  };
  for (const auto& edit : edits) {
    edit();
    states.push_back(session->Text());
    EXPECT_NE(states.back(), states[states.size() - 2]);
  }
  const std::string menu =
      "    Menus = MainMenu1\n  end\n  object MainMenu1: TMainMenu\n    object Tools1: TMenuItem\n"
      "      Caption = '&Tools'\n      object CountItem: TMenuItem\n        Caption = '&Count'\n"
      "        ShortCut = 'Ctrl+K'\n      end\n    end\n    object N1: TMenuItem\n      Caption = '-'\n    end\n"
      "  end\nend\n";
  ASSERT_GE(states.back().size(), menu.size());
  EXPECT_EQ(states.back().substr(states.back().size() - menu.size()), menu) << states.back();
  std::vector<std::string> listed;
  for (TComponent* c : session->Components()) listed.push_back(c->Name());
  EXPECT_EQ(listed, (std::vector<std::string>{"TextFileView1", "MainMenu1"})) << "items live in their menu";
  for (size_t i = states.size() - 1; i > 0; --i) {
    session->Undo();
    EXPECT_EQ(session->Text(), states[i - 1]) << "undo " << i;
  }
  for (size_t i = 1; i < states.size(); ++i) {
    session->Redo();
    EXPECT_EQ(session->Text(), states[i]) << "redo " << i;
  }
  // Refused: an item into itself or its own sub-item, items where no menu is. Nothing changes.
  EXPECT_THROW(session->MoveMenuItem(item("Tools1"), item("CountItem"), 0), EInvalidOperation);
  EXPECT_THROW(session->AddMenuItem(session->Find("TextFileView1"), 0, "x"), EInvalidOperation);
  EXPECT_EQ(session->Text(), states.back());
  // Deleting the menu takes its items along and lets the viewer go of it.
  EXPECT_EQ(session->Delete(session->Find("MainMenu1")), (std::vector<std::string>{"TextFileView1.Menus"}));
  EXPECT_EQ(session->Text(), states[0]);
  session->Undo();
  EXPECT_EQ(session->Text(), states.back());
}

// A value typed into a row that does not fit is reported in plain words: the property, what it
// takes and what was typed, never the parser's line and column.
TEST_F(Designer, ValuesThatDoNotFitAreToldInPlainWords) {
  TDesignSession session(File("plain.form"));
  TComponent* password = session.Add("TKELPasswordDlg");
  struct Case {
    const char *row, *value, *message;
  } const cases[] = {
      {"NoOfRetries", "abc", "NoOfRetries takes a whole number from 0 to 255, not \"abc\""},
      {"NoOfRetries", "300", "NoOfRetries takes a whole number from 0 to 255, not \"300\""},
      {"FormWidth", "99999999999", "FormWidth takes a whole number, not \"99999999999\""},
      {"Sound", "bLoud", "Sound takes one of bNone, "},
      {"Position", "'middle'", "Position takes one of poDesigned, "},
      {"FormWidth", "1.5", "FormWidth takes a whole number, not \"1.5\""},
      {"Fonts.Size", "big", "Size takes a whole number"},
      {"Fonts.Color", "pink", "Color takes a name such as "},
  };
  const std::string before = session.Text();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    try {
      session.SetProperty(password, c.row, c.value);
      ADD_FAILURE() << "accepted";
    } catch (const EPropertyError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      EXPECT_EQ(message.find("line 1"), std::string::npos) << message;
      EXPECT_EQ(message.find("identifier"), std::string::npos) << message;
    }
  }
  EXPECT_EQ(session.Text(), before);
}

TEST_F(Designer, CommandsListThePaletteRowsAndVerbs) {
  const Result palette = Command({"palette"});
  EXPECT_EQ(palette.status, ExitTrue);
  EXPECT_NE(palette.out.find(R"({"page":"KEL Dialogs","class":"TKELPasswordDlg","bitmap":"TKELPASSWORDDLG",)"
                             R"("width":24,"height":24,"pixelFormat":"pf8bit"})"),
            std::string::npos)
      << palette.out;

  const std::string path = File("verbs.form");
  ASSERT_EQ(Command({"add", "TKELShellAbout", "--form", path, "--set", "TitleLine=Hello"}).status, ExitTrue);
  const Result rows = Command({"inspect", "--form", path, "--component", "ShellAbout1"});
  EXPECT_NE(rows.out.find(R"j({"name":"About","value":"(KEL Dialogs)","attributes":["paDialog","paMultiSelect",)j"
                          R"("paReadOnly"],"attributeByte":76,"editor":"TKELAboutDialogComponent"})"),
            std::string::npos)
      << rows.out;
  EXPECT_NE(rows.out.find(R"({"name":"TitleLine","value":"Hello",)"), std::string::npos) << rows.out;

  const Result verbs = Command({"verbs", "--form", path, "--component", "ShellAbout1"});
  EXPECT_EQ(verbs.out.substr(0, verbs.out.find('\n')), R"({"index":0,"verb":"Test ShellAbout1"})");
  EXPECT_EQ(std::count(verbs.out.begin(), verbs.out.end(), '\n'), 2);
}

// A palette bitmap that is missing or damaged leaves that button without a picture; the rest of
// the palette is listed as before.
TEST_F(Designer, APaletteBitmapMissingOrDamagedLeavesItsButtonBlank) {
  LoadDesignPackage();
  const std::vector<uint8_t> saved = *FindBitmapResource("TKELSHELLABOUT");
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{'B', 'M', 0, 0}}) {
    SCOPED_TRACE(bytes.size());
    RemoveBitmapResource("TKELSHELLABOUT");
    if (!bytes.empty()) RegisterBitmapResource("TKELSHELLABOUT", bytes);
    const Result palette = Command({"palette"});
    EXPECT_EQ(palette.status, ExitTrue) << palette.err;
    EXPECT_NE(palette.out.find(R"("class":"TKELShellAbout","bitmap":"TKELSHELLABOUT","width":0,"height":0,)"),
              std::string::npos)
        << palette.out;
    EXPECT_NE(palette.out.find(R"("class":"TKELTipTricks","bitmap":"TKELTIPTRICKS","width":24,"height":24,)"),
              std::string::npos)
        << palette.out;
  }
  RegisterBitmapResource("TKELSHELLABOUT", saved);
}

TEST_F(Designer, SecretValuesNeverReachTheCommandsOutput) {
  const std::string path = File("secret.form"), script = File("cancel.script");
  Write(script, "click BitBtn2\n");
  const std::vector<Result> results = {
      Command({"add", "TKELPasswordDlg", "--form", path, "--set", "Password=s3cret", "--set", "Scramble=sc4mble"}),
      Command({"set", "--form", path, "--component", "PasswordDlg1", "--set", "Password=s3cret"}),
      Command({"inspect", "--form", path, "--component", "PasswordDlg1"}),
      Command({"verb", "0", "--form", path, "--component", "PasswordDlg1", "--script", script}),
  };
  for (const Result& r : results) {
    EXPECT_EQ(r.status, ExitTrue) << r.err;
    EXPECT_EQ(r.out.find("s3cret"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("sc4mble"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
  }
  EXPECT_NE(results[2].out.find(R"j({"name":"Password","value":"(secret)")j"), std::string::npos) << results[2].out;
  EXPECT_NE(Read(path).find("s3cret"), std::string::npos) << "the form file itself keeps the value";
}

TEST_F(Designer, VerbsAndRowsRunWithAScriptForTheDialogTheyOpen) {
  const std::string path = File("run.form"), script = File("close.script"), about = File("about.script");
  ASSERT_EQ(Command({"add", "TKELShellAbout", "--form", path, "--set", "TitleLine=T", "--set", "FirstLine=F"}).status,
            ExitTrue);
  Write(script, "click OK\n");
  Write(about, "click OkButton\n");
  const Result test = Command({"verb", "0", "--form", path, "--component", "ShellAbout1", "--script", script});
  EXPECT_EQ(test.status, ExitTrue) << test.err;
  EXPECT_NE(test.out.find(R"({"call":"ShellAboutA","hWnd":0,"szApp":"T#F")"), std::string::npos) << test.out;

  const Result suite = Command({"verb", "1", "--form", path, "--component", "ShellAbout1", "--script", about});
  EXPECT_EQ(suite.status, ExitTrue) << suite.err;
  EXPECT_EQ(suite.out.find("ShellAboutA"), std::string::npos);

  const Result none = Command({"verb", "2", "--form", path, "--component", "ShellAbout1"});
  EXPECT_EQ(none.status, ExitTrue) << "index 2 does nothing, so no script is needed: " << none.err;

  const Result ellipsis =
      Command({"edit", "--form", path, "--component", "ShellAbout1", "--property", "About", "--script", about});
  EXPECT_EQ(ellipsis.status, ExitTrue) << ellipsis.err;
  const Result noEllipsis =
      Command({"edit", "--form", path, "--component", "ShellAbout1", "--property", "TitleLine", "--script", about});
  EXPECT_EQ(noEllipsis.status, ExitUsage);

  const Result leftOver = Command({"run", "--form", path, "--component", "ShellAbout1", "--script", about});
  EXPECT_EQ(leftOver.status, ExitUsage) << "the double-click opens the shell box, which has no OkButton";
}
