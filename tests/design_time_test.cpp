// The design-time layer: the registry's matching rules, the built-in editors, and the
// library's registration and editors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KELDialogs.h"
#include "data_fixture.h"
#include "design/KELDlgReg.h"
#include "host/controls/ExtCtrls.h"
#include "host/data/DB.h"
#include "host/data/DBTables.h"
#include "host/design/DesignTime.h"
#include "host/printing/PrintDialog.h"
#include "host/system/SysCalls.h"
#include "scripted_run.h"

using namespace kel;

namespace {

// Components of another package. TOtherLogin: a lower-case "datausername" with a data source,
// a differently typed "Datapassword", and an About that is a plain string. TNoSourceLogin: its
// "DataSource" is no object. TOddLogin: its "DataSource" may hold any component.
class TOtherLogin : public TComponent {
  KEL_CLASS(TOtherLogin)
 public:
  using TComponent::TComponent;
  const std::string& datausername() const { return FUser; }
  void Setdatausername(const std::string& v) { FUser = v; }
  // Its type is int, so the data-field editor registered for strings of this name does not apply.
  int Datapassword() const { return FPass; }
  void SetDatapassword(int v) { FPass = v; }
  const std::string& About() const { return FAbout; }
  void SetAbout(const std::string& v) { FAbout = v; }
  TDataSource* DataSource() const { return FSource; }
  void SetDataSource(TDataSource* v) { FSource = v; }

 private:
  std::string FUser, FAbout;
  int FPass = 0;
  TDataSource* FSource = nullptr;
};
// KEL_DEFINE_CLASS publishes these names and types, which the registry's matching compares
// against.
KEL_DEFINE_CLASS(TOtherLogin, TComponent,
                 Property("datausername", &TOtherLogin::datausername, &TOtherLogin::Setdatausername),
                 Property("Datapassword", &TOtherLogin::Datapassword, &TOtherLogin::SetDatapassword),
                 Property("About", &TOtherLogin::About, &TOtherLogin::SetAbout),
                 Property("DataSource", &TOtherLogin::DataSource, &TOtherLogin::SetDataSource))

class TNoSourceLogin : public TComponent {
  KEL_CLASS(TNoSourceLogin)
 public:
  using TComponent::TComponent;
  const std::string& DataUsername() const { return FUser; }
  void SetDataUsername(const std::string& v) { FUser = v; }
  // DataSource here is a string, not an object, so the field editor has nothing to list.
  const std::string& DataSource() const { return FSource; }
  void SetDataSource(const std::string& v) { FSource = v; }

 private:
  std::string FUser, FSource;
};
KEL_DEFINE_CLASS(TNoSourceLogin, TComponent,
                 Property("DataUsername", &TNoSourceLogin::DataUsername, &TNoSourceLogin::SetDataUsername),
                 Property("DataSource", &TNoSourceLogin::DataSource, &TNoSourceLogin::SetDataSource))

class TOddLogin : public TComponent {
  KEL_CLASS(TOddLogin)
 public:
  using TComponent::TComponent;
  const std::string& DataUsername() const { return FUser; }
  void SetDataUsername(const std::string& v) { FUser = v; }
  // Typed as any component, so a non-source value reaches the field editor's cast.
  TComponent* DataSource() const { return FSource; }
  void SetDataSource(TComponent* v) { FSource = v; }

 private:
  std::string FUser;
  TComponent* FSource = nullptr;
};
KEL_DEFINE_CLASS(TOddLogin, TComponent, Property("DataUsername", &TOddLogin::DataUsername, &TOddLogin::SetDataUsername),
                 Property("DataSource", &TOddLogin::DataSource, &TOddLogin::SetDataSource))

// An application's own page setup dialog that publishes an exec row, and a component of
// another class publishing the same row.
class TMyPageSetup : public TKELPageSetupDialog {
  KEL_CLASS(TMyPageSetup)
 public:
  using TKELPageSetupDialog::TKELPageSetupDialog;
  const TKELExecDlgStr& DesignExecute() const { return FExec; }
  void SetDesignExecute(const TKELExecDlgStr& v) { FExec = v; }

 private:
  TKELExecDlgStr FExec;
};
// .Type gives the row the type name the exec editor is registered under.
KEL_DEFINE_CLASS(
    TMyPageSetup, TKELPageSetupDialog,
    Property("DesignExecute", &TMyPageSetup::DesignExecute, &TMyPageSetup::SetDesignExecute).Type("TKELExecDlgStr"))

class TOtherExec : public TComponent {
  KEL_CLASS(TOtherExec)
 public:
  using TComponent::TComponent;
  const TKELExecDlgStr& designexecute() const { return FExec; }
  void Setdesignexecute(const TKELExecDlgStr& v) { FExec = v; }

 private:
  TKELExecDlgStr FExec;
};
// Same type and name in other letters, but its class is outside the page setup dialog's line.
KEL_DEFINE_CLASS(
    TOtherExec, TComponent,
    Property("designexecute", &TOtherExec::designexecute, &TOtherExec::Setdesignexecute).Type("TKELExecDlgStr"))

// Each test starts from the library's registration alone.
class DesignTime : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing first keeps registrations made by other tests from leaking in; TearDown clears
    // again.
    ClearDesignRegistrations();
    Register();
  }
  void TearDown() override { ClearDesignRegistrations(); }

  static std::string EditorOf(const TPersistent& obj, const std::string& prop) {
    const TPropInfo* p = obj.ClassType().FindProperty(prop);
    // A missing property yields a readable marker instead of null, so the failing expectation
    // shows which name was not found.
    return p ? PropertyEditorName(obj, *p) : "(no property " + prop + ")";
  }
  static std::unique_ptr<TPropertyEditor> Editor(TPersistent& obj, const std::string& prop,
                                                 TFormDesigner* designer = nullptr) {
    // The property must exist: FindProperty's result is dereferenced unchecked.
    return GetPropertyEditor(designer, {&obj}, *obj.ClassType().FindProperty(prop));
  }
};

// A minimal designer: Root is the given component, and Modified only counts its calls for the
// tests to check.
struct FormDesigner : TFormDesigner {
  explicit FormDesigner(TComponent* root) : FRoot(root) {}
  TComponent* Root() const override { return FRoot; }
  void Modified() override { ++modified; }
  TComponent* FRoot;
  int modified = 0;
};

}  // namespace

TEST_F(DesignTime, RegisterMakesItsCallsInOrder) {
  std::vector<std::pair<std::string, std::vector<std::string>>> pages;
  for (const auto& page : PalettePages()) {
    pages.push_back({page.Name, {}});
    for (const TClassInfo* c : page.Classes) pages.back().second.push_back(c->Name());
  }
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"KEL Dialogs",
       {"TKELPasswordDlg", "TKELFolderBrowser", "TKELPageSetupDialog", "TKELQueryAccess", "TKELShellAbout",
        "TKELTipTricks", "TKELTextFileView"}},
      {"KEL Data-Aware", {"TKELDBImageView", "TKELDBMemoView", "TKELDBPasswordDlg"}},
  };
  EXPECT_EQ(pages, expected);

  std::vector<std::string> editors;
  for (const auto& r : PropertyEditorRegistrations())
    editors.push_back(r.PropertyType + " " + r.ComponentClass->Name() + " " + r.PropertyName + " " +
                      r.EditorClass.Name);
  EXPECT_EQ(editors, (std::vector<std::string>{
                         "TKELExecDlgStr TKELPageSetupDialog DesignExecute TKELExecDialogProperty",
                         "string TComponent DataUsername TKELDataFieldProperty",
                         "string TComponent Datapassword TKELDataFieldProperty",
                         "TKELAboutDlgsStr TComponent About TKELAboutDialogComponent",
                     }));
  std::vector<std::string> componentEditors;
  for (const auto& r : ComponentEditorRegistrations())
    componentEditors.push_back(r.ComponentClass->Name() + " " + r.EditorClass.Name);
  EXPECT_EQ(componentEditors,
            (std::vector<std::string>{"TKELDialogComponent TKELDialogEditor", "TKELPageSetupDialog TKELDialogEditor"}));
}

TEST_F(DesignTime, PropertyEditorsMatchByTypeClassAndNameInAnyLetterCase) {
  TKELPasswordDlg password(nullptr);
  TKELShellAbout shell(nullptr);
  TOtherLogin other(nullptr);
  struct Case {
    TPersistent* obj;
    const char* prop;
    const char* editor;
  };
  // Each case gives the editor chosen for one property; the comments mark rows where a name
  // matches but the type does not.
  const Case cases[] = {
      {&password, "About", "TKELAboutDialogComponent"},
      {&shell, "About", "TKELAboutDialogComponent"},
      {&other, "About", "TStringProperty"},  // a plain string, not the about type
      {&other, "datausername", "TKELDataFieldProperty"},
      {&other, "Datapassword", "TIntegerProperty"},  // the name fits, the type does not
      {&password, "FormCaption", "TStringProperty"},
      {&password, "Sound", "TEnumProperty"},
      {&password, "Fonts", "TClassProperty"},
  };
  for (const auto& c : cases) EXPECT_EQ(EditorOf(*c.obj, c.prop), c.editor) << c.obj->ClassName() << "." << c.prop;

  // A registration for a class reaches it and its descendants only; the most specific wins.
  RegisterPropertyEditor("string", &TKELAdvDialogComponent::StaticClass(), "formcaption",
                         PropertyEditorClass<TKELDBStringProperty>("ForAdvanced"));
  RegisterPropertyEditor("string", &TKELPasswordDlg::StaticClass(), "",
                         PropertyEditorClass<TStringProperty>("AnyName"));
  RegisterPropertyEditor("string", nullptr, "TitleLine", PropertyEditorClass<TStringProperty>("AnyClass"));
  // The registration on the password dialog's own class, which names no property, wins over the
  // name-matching one for the advanced class.
  EXPECT_EQ(EditorOf(password, "FormCaption"), "AnyName");
  EXPECT_EQ(EditorOf(password, "Helpfile"), "AnyName");
  EXPECT_EQ(EditorOf(shell, "TitleLine"), "AnyClass");
  EXPECT_EQ(EditorOf(shell, "InfoLine"), "TStringProperty");
  TKELAdvDialogComponent adv(nullptr);
  EXPECT_EQ(EditorOf(adv, "FormCaption"), "ForAdvanced");
}

TEST_F(DesignTime, ThePageSetupDialogGetsTheExecRowAndTheDialogEditor) {
  TMyPageSetup mine(nullptr);
  mine.SetName("PageSetup1");
  TOtherExec other(nullptr);
  EXPECT_EQ(EditorOf(mine, "DesignExecute"), "TKELExecDialogProperty");
  EXPECT_EQ(EditorOf(mine, "About"), "TKELAboutDialogComponent");
  EXPECT_EQ(EditorOf(other, "designexecute"), "TStringProperty") << "only the page setup dialog and its descendants";

  auto exec = Editor(mine, "DesignExecute");
  // The exec row shows a fixed text instead of the stored value.
  EXPECT_EQ(exec->GetValue(), "(Execute Test)");
  EXPECT_EQ(exec->GetAttributes().Bits(), 68u);

  EXPECT_EQ(ComponentEditorName(mine), "TKELDialogEditor");
  auto editor = GetComponentEditor(&mine, nullptr);
  EXPECT_EQ(editor->GetVerb(0), "Test PageSetup1");
  std::vector<std::string> windows;
  auto record = [&](TForm& f) { windows.push_back(f.ScriptRole()); };
  // Both Edit calls open a page setup window, one from the exec row and one from the component
  // editor; the script cancels each after recording its role.
  RunScripted(TScript().Call(record).Click("Cancel").Call(record).Click("Cancel"), [&] {
    exec->Edit();
    editor->Edit();
    return 0;
  });
  EXPECT_EQ(windows, (std::vector<std::string>{"pagesetup", "pagesetup"}));
}

TEST_F(DesignTime, AttributeBytesAndRowTexts) {
  TKELPasswordDlg password(nullptr);
  // Whatever text About holds, its row still shows the fixed suite text checked below.
  password.SetAbout("anything at all");
  TOtherLogin other(nullptr);
  auto about = Editor(password, "About");
  auto field = Editor(other, "datausername");
  // Built directly on About to show that the exec editor's attributes and text do not depend on
  // the property it is attached to.
  TKELExecDialogProperty exec(nullptr, {&password}, *password.ClassType().FindProperty("About"));
  TKELDBStringProperty list(nullptr, {&other}, *other.ClassType().FindProperty("datausername"));
  EXPECT_EQ(about->GetAttributes().Bits(), 76u);
  EXPECT_EQ(field->GetAttributes().Bits(), 41u);
  EXPECT_EQ(list.GetAttributes().Bits(), 41u);
  EXPECT_EQ(exec.GetAttributes().Bits(), 68u);
  EXPECT_EQ(about->GetValue(), "(KEL Dialogs)");
  EXPECT_EQ(exec.GetValue(), "(Execute Test)");
  // TKELDBStringProperty on its own lists nothing.
  EXPECT_TRUE(list.ValueList().empty()) << "the base list adds nothing";
}

TEST_F(DesignTime, TheAboutRowOpensTheSuiteAboutBox) {
  TKELShellAbout shell(nullptr);
  std::string window;
  RunScripted(TScript().Call([&](TForm& f) { window = f.ClassName(); }).Click("OkButton"), [&] {
    Editor(shell, "About")->Edit();
    return 0;
  });
  EXPECT_EQ(window, "TKELAboutDialogsDlgForm");
}

TEST_F(DesignTime, DialogEditorVerbs) {
  TKELShellAbout shell(nullptr);
  shell.SetName("ShellAbout1");
  auto editor = GetComponentEditor(&shell, nullptr);
  EXPECT_EQ(ComponentEditorName(shell), "TKELDialogEditor");
  ASSERT_EQ(editor->GetVerbCount(), 2);
  EXPECT_EQ(editor->GetVerb(0), "Test ShellAbout1");
  EXPECT_FALSE(editor->GetVerb(1).empty());
  // Out-of-range indexes read as empty verbs.
  EXPECT_EQ(editor->GetVerb(2), "");
  EXPECT_EQ(editor->GetVerb(-1), "");

  ClearSysCalls();
  // Running an out-of-range verb does nothing; no system call is recorded.
  editor->ExecuteVerb(2);  // headless: a window would fail for want of a script
  editor->ExecuteVerb(-1);
  EXPECT_TRUE(RecordedSysCalls().empty());

  std::vector<std::string> windows;
  auto record = [&](TForm& f) { windows.push_back(f.ClassName()); };
  RunScripted(TScript().Call(record).Click("OkButton").Call(record).Click("OK"), [&] {
    // Verb 1 opens the suite about box; verb 0 runs the component's own Execute, which shows its
    // form and records ShellAboutA.
    editor->ExecuteVerb(1);
    editor->ExecuteVerb(0);
    return 0;
  });
  EXPECT_EQ(windows, (std::vector<std::string>{"TKELAboutDialogsDlgForm", "TShellAboutForm"}));
  ASSERT_FALSE(RecordedSysCalls().empty());
  EXPECT_EQ(RecordedSysCalls().back().Name, "ShellAboutA") << "verb 0 runs the component's own Execute";
}

TEST_F(DesignTime, DoubleClickRunsTheDialogWithItsCurrentValues) {
  // A tip dialog whose start-up box is unticked shows nothing: no script is needed.
  TKELTipTricks tips(nullptr);
  tips.SetupCheckbox()->SetChecked(false);
  // With the start-up box unticked, Edit shows nothing, so no script is needed.
  GetComponentEditor(&tips, nullptr)->Edit();

  TKELPasswordDlg password(nullptr);
  password.SetFormCaption("Designer test");
  std::string caption;
  RunScripted(TScript().Call([&](TForm& f) { caption = f.Caption(); }).Click("BitBtn2"), [&] {
    GetComponentEditor(&password, nullptr)->Edit();
    return 0;
  });
  // The window takes the caption from FormCaption, so Edit runs the dialog with its current
  // values.
  EXPECT_EQ(caption, "Designer test");

  // The exec row runs the first selected component's dialog the same way.
  TKELShellAbout shell(nullptr);
  TKELExecDialogProperty exec(nullptr, {&shell}, *shell.ClassType().FindProperty("About"));
  ClearSysCalls();
  RunScripted(TScript().Click("OK"), [&] {
    exec.Edit();
    return 0;
  });
  EXPECT_EQ(RecordedSysCalls().back().Name, "ShellAboutA");

  // A component of the common-dialog family runs through its own Execute.
  TPrintDialog print(nullptr);
  std::string window;
  RunScripted(TScript().Call([&](TForm& f) { window = f.ScriptRole(); }).Click("Cancel"), [&] {
    // The editor is built directly for a print dialog, which has no registration of its own.
    TKELDialogEditor(&print, nullptr).Edit();
    return 0;
  });
  EXPECT_EQ(window, "print");
}

TEST_F(DesignTime, ComponentsWithoutARegisteredEditorGetTheDefaultOne) {
  TOtherLogin other(nullptr);
  EXPECT_EQ(ComponentEditorName(other), "TDefaultEditor");
  auto editor = GetComponentEditor(&other, nullptr);
  EXPECT_EQ(editor->GetVerbCount(), 0);
  // The default editor offers no verbs, and Edit without a designer has no effect.
  editor->Edit();  // no event to go to, no designer: nothing happens
}

TEST_F(DesignTime, BuiltInEditorsListSetAndNestValues) {
  TComponent root(nullptr);
  auto* password = new TKELPasswordDlg(&root);
  password->SetName("PasswordDlg1");
  FormDesigner designer(&root);

  auto sound = Editor(*password, "Sound", &designer);
  EXPECT_EQ(sound->ValueList(),
            (std::vector<std::string>{"bAsterix", "bCriticalStop", "bDefault", "bExclamation", "bNone", "bQuestion"}));
  sound->SetValue("bQuestion");
  EXPECT_EQ(password->Sound(), bQuestion);
  // An unknown name throws and leaves the value unchanged.
  EXPECT_THROW(sound->SetValue("bLoud"), Exception);
  EXPECT_EQ(password->Sound(), bQuestion) << "a bad value changes nothing";

  auto retries = Editor(*password, "NoOfRetries", &designer);
  retries->SetValue("5");
  EXPECT_EQ(password->NoOfRetries(), 5);
  // Text that is not a number throws.
  EXPECT_THROW(retries->SetValue("five"), Exception);

  auto chr = Editor(*password, "Passwordchar", &designer);
  chr->SetValue("#");
  EXPECT_EQ(password->Passwordchar(), '#');
  EXPECT_EQ(chr->GetValue(), "#");
  // "#0" sets the character with code 0, and GetValue writes it back in the same code form.
  chr->SetValue("#0");
  EXPECT_EQ(password->Passwordchar(), '\0');
  EXPECT_EQ(chr->GetValue(), "#0") << "a character that cannot be shown reads as its code";
  // Each of these is rejected: a repeated sign, a code above one byte, empty text, and two
  // characters.
  for (const char* bad : {"##", "#256", "", "ab"}) EXPECT_THROW(chr->SetValue(bad), EPropertyError) << bad;

  // Fonts opens into the font's rows; Style into one True/False row per style.
  auto fonts = Editor(*password, "Fonts", &designer);
  EXPECT_TRUE(fonts->GetAttributes().Contains(paSubProperties));
  EXPECT_EQ(fonts->GetValue(), "(TFont)");
  std::unique_ptr<TPropertyEditor> style;
  for (auto& row : fonts->GetProperties())
    if (row->GetName() == "Size")
      row->SetValue("12");
    else if (row->GetName() == "Style")
      style = std::move(row);
  EXPECT_EQ(password->Fonts()->Size(), 12);
  ASSERT_TRUE(style);
  auto styleRows = style->GetProperties();
  ASSERT_EQ(styleRows.size(), 4u);
  EXPECT_EQ(styleRows[2]->GetName(), "fsUnderline");
  // Ticking fsBold and unticking it again leaves only fsUnderline set.
  styleRows[2]->SetValue("True");
  styleRows[0]->SetValue("True");
  styleRows[0]->SetValue("False");
  EXPECT_EQ(password->Fonts()->Style(), TFontStyles{fsUnderline});
  EXPECT_EQ(style->GetValue(), "[fsUnderline]");
  // The eight accepted changes are Sound 1, NoOfRetries 1, Passwordchar 2, Size 1 and three Style
  // rows; the rejected values do not count.
  EXPECT_EQ(designer.modified, 8) << "every accepted change tells the designer";
}

TEST_F(DesignTime, AStringListIsEditedThroughTheDesignersLineEditor) {
  struct LineDesigner : FormDesigner {
    using FormDesigner::FormDesigner;
    // Records the lines and title it was given, replaces the lines, and returns answer to act as
    // accept or cancel.
    bool EditLines(const std::string& title, std::vector<std::string>& lines) override {
      seen = lines, heading = title;
      lines = {"First tip", "Second tip"};
      return answer;
    }
    std::vector<std::string> seen;
    std::string heading;
    bool answer = true;
  };
  TKELTipTricks tips(nullptr);
  tips.Tips()->Add("Old tip");
  LineDesigner designer(nullptr);
  auto editor = Editor(tips, "Tips", &designer);
  EXPECT_EQ(PropertyEditorName(tips, *tips.ClassType().FindProperty("Tips")), "TStringsProperty");
  EXPECT_EQ(editor->GetAttributes(), (TPropertyAttributes{paMultiSelect, paDialog, paReadOnly}));
  designer.answer = false;
  editor->Edit();
  // On cancel the list keeps its one old line, even though EditLines changed its copy.
  EXPECT_EQ(tips.Tips()->Count(), 1) << "cancelled";
  designer.answer = true;
  editor->Edit();
  EXPECT_EQ(designer.seen, std::vector<std::string>{"Old tip"});
  EXPECT_EQ(designer.heading, "TKELTipTricks.Tips");
  ASSERT_EQ(tips.Tips()->Count(), 2);
  EXPECT_EQ(tips.Tips()->Strings(1), "Second tip");
  // Only the accepted edit marks the designer modified.
  EXPECT_EQ(designer.modified, 1);
}

TEST_F(DesignTime, SeveralSelectedComponentsChangeTogether) {
  TKELShellAbout a(nullptr), b(nullptr);
  auto editor = GetPropertyEditor(nullptr, {&a, &b}, *a.ClassType().FindProperty("TitleLine"));
  // Setting the value once writes it to every selected component.
  editor->SetValue("Both");
  EXPECT_EQ(a.TitleLine(), "Both");
  EXPECT_EQ(b.TitleLine(), "Both");
}

// Two components cannot share a name: the Name row is not offered for several at once, and its
// editor, asked anyway, renames none rather than the first alone.
TEST_F(DesignTime, TheNameRowEditsOneComponentAtATime) {
  TComponent form(nullptr);
  auto* a = new TKELShellAbout(&form);
  auto* b = new TKELShellAbout(&form);
  a->SetName("A");
  b->SetName("B");
  const TPropInfo& name = *a->ClassType().FindProperty("Name");
  EXPECT_EQ(PropertyEditorName(*a, name), "TComponentNameProperty");
  std::vector<std::string> rows;
  for (const auto& e : GetPropertyEditors(nullptr, {a, b})) rows.push_back(e->GetName());
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Name"), 0);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "TitleLine"), 1);

  // Asked for two components, the Name editor throws and leaves both names unchanged; with one it
  // renames.
  EXPECT_THROW(GetPropertyEditor(nullptr, {a, b}, name)->SetValue("Same"), EPropertyError);
  EXPECT_EQ(a->Name(), "A");
  EXPECT_EQ(b->Name(), "B");
  GetPropertyEditor(nullptr, {a}, name)->SetValue("Renamed");
  EXPECT_EQ(a->Name(), "Renamed");
}

// Components of different classes selected together share the rows they have in common; a
// property one of them does not have is never read or set through the other's class.
TEST_F(DesignTime, ComponentsOfDifferentClassesShareOnlyTheirCommonRows) {
  TKELShellAbout about(nullptr);
  TKELPasswordDlg password(nullptr);
  std::vector<std::string> rows;
  for (const auto& e : GetPropertyEditors(nullptr, {&about, &password})) rows.push_back(e->GetName());
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Sound"), 1);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "TitleLine"), 0);
  auto sound = GetPropertyEditor(nullptr, {&about, &password}, *about.ClassType().FindProperty("Sound"));
  sound->SetValue("bQuestion");
  EXPECT_EQ(about.Sound(), bQuestion);
  EXPECT_EQ(password.Sound(), bQuestion);
  // TitleLine exists only on the shell about class, so asking for it on the mixed selection
  // throws.
  EXPECT_THROW(GetPropertyEditor(nullptr, {&about, &password}, *about.ClassType().FindProperty("TitleLine")),
               EInvalidOperation);
}

TEST_F(DesignTime, FieldNameDropDownsListTheDataSourcesFieldsSorted) {
  test::TestDatabase db("sqlite");
  db.CreateUsers();  // id, name, password, notes, photo, grp
  TComponent form(nullptr);
  auto* table = new TTable(&form);
  table->SetDatabaseName(db.Name);
  table->SetTableName("users");
  auto* source = new TDataSource(&form);
  source->SetDataSet(table);
  // The table's six fields, expected in alphabetical order.
  const std::vector<std::string> sorted = {"grp", "id", "name", "notes", "password", "photo"};

  TKELDBPasswordDlg login(nullptr);
  TOtherLogin other(nullptr);
  for (const char* row : {"DataUserName", "DataPassword"}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(EditorOf(login, row), "TKELDataFieldProperty");
    EXPECT_TRUE(Editor(login, row)->ValueList().empty()) << "no data source: an empty list";
  }
  login.SetDataSource(source);
  other.SetDataSource(source);
  EXPECT_EQ(Editor(login, "DataUserName")->ValueList(), sorted) << "a closed table lists its fields too";
  table->Open();
  EXPECT_EQ(Editor(login, "DataPassword")->ValueList(), sorted);
  EXPECT_EQ(Editor(other, "datausername")->ValueList(), sorted) << "another package's component";

  TDataSource empty(nullptr);
  login.SetDataSource(&empty);
  EXPECT_TRUE(Editor(login, "DataUserName")->ValueList().empty()) << "a data source without a data set";
  // Cleared so that login holds no pointer to the local data source after this point.
  login.SetDataSource(nullptr);

  TNoSourceLogin noSource(nullptr);
  noSource.SetDataSource("users");
  EXPECT_EQ(EditorOf(noSource, "DataUsername"), "TKELDataFieldProperty");
  EXPECT_TRUE(Editor(noSource, "DataUsername")->ValueList().empty()) << "DataSource is no object";

  TOddLogin odd(nullptr);
  auto oddEditor = Editor(odd, "DataUsername");
  EXPECT_TRUE(oddEditor->ValueList().empty()) << "nil passes the cast";
  odd.SetDataSource(table);
  // A null DataSource gives an empty list, but a table stored there fails the cast to a data
  // source.
  EXPECT_THROW(oddEditor->ValueList(), EInvalidCast) << "a table is no data source";
}
