// No secret in any message: every property declared secret, against every way a message can
// quote what was given or typed (form-file and --set errors, the exceptions of the API, script
// failures, `expect`), as the runner and the designer print them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KELDialogs.h"
#include "apps/keldialogs/DesignerCommands.h"
#include "apps/keldialogs/Runner.h"
#include "host/data/DBDriver.h"
#include "host/formfiles/FormFiles.h"
#include "temp_files.h"

using namespace kel;
using namespace kel::app;
using kel::test::TempDir;
using kel::test::Write;

namespace {

// Long enough for the runner's own masking too, and an identifier, so that a form file can
// hold it unquoted.
const std::string kSecret = "Hunter2Secret";

struct Output {
  int Status;
  std::string Out, Err;
};

Output RunApp(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = RunCommand(args, out, err);
  return {status, out.str(), err.str()};
}

Output DesignerApp(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = DesignerCommand(args, out, err);
  return {status, out.str(), err.str()};
}

struct SecretProperty {
  std::string ClassName, Property;
};

// Every secret string property of every registered component class: a class that gains one is
// checked without being named here.
std::vector<SecretProperty> SecretProperties() {
  std::vector<SecretProperty> out;
  for (const TClassInfo* info : RegisteredClasses()) {
    if (!info->InheritsFrom(TComponent::StaticClass()) || !info->CanCreate()) continue;
    for (const TPropInfo* p : info->Properties())
      if (p->SecretFlag && p->Kind == TTypeKind::String) out.push_back({info->Name(), p->Name});
  }
  return out;
}

// The edit of each dialog where its secret is typed; the input box's edit is "Edit".
const std::map<std::string, std::string> kSecretEdit{
    {"TKELPasswordDlg", "PassEdit"},
    {"TKELQueryAccess", "Edit"},
};

// What a message might still show of the secret: the whole, or a piece of it.
void ExpectNoSecret(const std::string& text, const std::string& where) {
  EXPECT_EQ(text.find(kSecret), std::string::npos) << where << ":\n" << text;
  EXPECT_EQ(text.find("Hunter"), std::string::npos) << where << ":\n" << text;
  EXPECT_EQ(text.find("Secret"), std::string::npos) << where << ":\n" << text;
}

}  // namespace

TEST(Secrets, EverySecretPropertyStaysOutOfEveryMessage) {
  const std::vector<SecretProperty> props = SecretProperties();
  ASSERT_GE(props.size(), 3u) << "Password, Scramble and AccessCode at least";
  TempDir dir;
  for (const SecretProperty& sp : props) {
    SCOPED_TRACE(sp.ClassName + "." + sp.Property);
    const auto edit = kSecretEdit.find(sp.ClassName);
    ASSERT_NE(edit, kSecretEdit.end()) << "name the edit where this dialog's secret is typed";

    // Form files that hold the secret where it cannot be read, run and inspected.
    for (const std::string& value : {kSecret, "'" + kSecret, kSecret + " 'x'", "12" + kSecret, "[" + kSecret + "]",
                                     "'" + kSecret + "' + " + kSecret}) {
      const std::string form = dir / "bad.form";
      Write(form, "object Dlg1: " + sp.ClassName + "\n  " + sp.Property + " = " + value + "\nend\n");
      const Output run = RunApp({"--form", form, "--component", "Dlg1"});
      EXPECT_EQ(run.Status, ExitUsage) << value;
      EXPECT_NE(run.Err.find(sp.Property), std::string::npos) << "the message names the property: " << run.Err;
      ExpectNoSecret(run.Out + run.Err, "parse error in run, " + value);
      const Output inspect = DesignerApp({"inspect", "--form", form, "--component", "Dlg1"});
      EXPECT_NE(inspect.Status, ExitTrue);
      ExpectNoSecret(inspect.Out + inspect.Err, "parse error in inspect, " + value);
    }

    // --set values that cannot be read.
    for (const std::string& value : {"'" + kSecret, "'" + kSecret + "' x", "'" + kSecret + "'" + kSecret}) {
      const Output run = RunApp({sp.ClassName, "--set", sp.Property + "=" + value});
      EXPECT_EQ(run.Status, ExitUsage) << value;
      ExpectNoSecret(run.Out + run.Err, "--set error, " + value);
    }
    ExpectNoSecret(RunApp({sp.ClassName, "--set", "=" + kSecret}).Err, "--set without a name");

    // The exceptions of the API that reads them.
    for (const std::string& value : {"'" + kSecret, "'" + kSecret + "' x"}) {
      std::unique_ptr<TObject> component(FindClass(sp.ClassName)->Create(nullptr));
      try {
        SetPropertyText(*component, sp.Property, value);
        ADD_FAILURE() << "no error for " << value;
      } catch (const std::exception& e) {
        ExpectNoSecret(e.what(), "SetPropertyText, " + value);
      }
    }
    try {
      std::unique_ptr<TComponent> root(
          ReadComponent("object Dlg1: " + sp.ClassName + "\n  " + sp.Property + " = " + kSecret + "\nend\n", nullptr));
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      ExpectNoSecret(e.what(), "ReadComponent");
    }

    // Script failures and `expect` after the secret was typed where the dialog asks for it. The
    // property holds another value, so that only the scripted user's own care is seen here.
    const std::string typed = "type \"" + kSecret + "\"\n";
    const std::vector<std::string> scripts = {
        typed + "click Nowhere\n",                                 // a step that fails
        "type Nowhere \"" + kSecret + "\"\n",                      // typing into no control
        typed + "expect " + edit->second + " Text \"other\"\n",    // expect
        typed + "key Escape\n" + typed,                            // left over after the close
        typed + "key Escape\nanswer input \"" + kSecret + "\"\n",  // an answer left over
        typed + "answer message OK\n",                             // the wrong kind of answer
    };
    for (const std::string& script : scripts) {
      const std::string file = dir / "s.script";
      Write(file, script);
      const Output run = RunApp({sp.ClassName, "--set", sp.Property + "=other", "--script", file});
      EXPECT_NE(run.Status, ExitTrue) << script;
      EXPECT_FALSE(run.Err.empty()) << script;
      ExpectNoSecret(run.Out + run.Err, "script failure, " + script);
      // And with the secret in the property: the runner masks it wherever it would show.
      const Output masked = RunApp({sp.ClassName, "--set", sp.Property + "=" + kSecret, "--script", file});
      ExpectNoSecret(masked.Out + masked.Err, "script failure with the property set, " + script);
    }
  }
}

// The one way to see them: the runner's --show-secrets prints the properties' values (what is
// typed into a secret box stays "not shown" in any case).
TEST(Secrets, ShowSecretsShowsThem) {
  TempDir dir;
  Write(dir / "s.script", "click BitBtn2\n");
  for (const bool show : {false, true}) {
    std::vector<std::string> args{"TKELPasswordDlg", "--set", "Password=" + kSecret, "--script", dir / "s.script"};
    if (show) args.push_back("--show-secrets");
    const Output run = RunApp(args);
    EXPECT_EQ(run.Status, ExitFalse) << run.Err;
    EXPECT_EQ(run.Out.find("\"Password\":\"" + kSecret + "\"") != std::string::npos, show) << run.Out;
  }
}

// A database name's password is a secret too: the login's error box and the runner's output
// show connection strings and URIs without it, whatever the driver's library quotes, and a name
// in no driver's form is refused as such.
TEST(Secrets, DatabaseErrorsShowNamesWithoutTheirPassword) {
  const std::vector<std::string> names = {
      "postgresql://kel:" + kSecret + "@127.0.0.1:1/users",           // nobody listens there
      "postgresql://kel:" + kSecret + "@[bad/users",                  // a malformed URI, quoted whole by libpq
      "postgres://kel:" + kSecret + "@127.0.0.1:1/users?sslmode=no",  // a bad option
      "postgresql://127.0.0.1:1/users?user=kel&password=" + kSecret,  // the password as a parameter
      "host=127.0.0.1 port=1 dbname=users password=" + kSecret,
      "host=127.0.0.1 port=abc password='" + kSecret + "'",
      "hots=127.0.0.1 password=" + kSecret,  // a keyword no driver knows: no file either
      "mysql://kel:" + kSecret + "@db.example.org/users",
  };
  TempDir dir;
  Write(dir / "login.script",
        "type UserEdit \"ann\"\ntype PassEdit \"no\"\nkey Enter\nanswer message OK\nclick BitBtn2\n");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string quoted;
    for (char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    Write(dir / "login.kel", "object Sample: TComponent\n  object Users: TTable\n    DatabaseName = '" + quoted +
                                 "'\n    TableName = 'users'\n  end\n  object UsersSource: TDataSource\n"
                                 "    DataSet = Users\n  end\n  object Login: TKELDBPasswordDlg\n"
                                 "    DataUserName = 'name'\n    DataPassword = 'password'\n"
                                 "    DataSource = UsersSource\n  end\nend\n");
    const Output run = RunApp({"--form", dir / "login.kel", "--component", "Login", "--script", dir / "login.script"});
    EXPECT_NE(run.Out.find("\"message\":"), std::string::npos) << "the error is shown: " << run.Out << run.Err;
    EXPECT_EQ((run.Out + run.Err).find(kSecret), std::string::npos) << run.Out << run.Err;
    // And the exception itself, for an application that shows it its own way.
    try {
      ConnectDatabase(name);
      ADD_FAILURE() << "connected";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()).find(kSecret), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(DatabaseNameForMessages("postgresql://kel:" + kSecret + "@db/users?password=" + kSecret + "&x=1"),
            "postgresql://kel@db/users?password=&x=1");
  EXPECT_EQ(DatabaseNameForMessages("host=db password='" + kSecret + " x' user=kel"), "host=db user=kel");
  EXPECT_EQ(DatabaseNameForMessages("/var/lib/app/users.db"), "/var/lib/app/users.db");
}
