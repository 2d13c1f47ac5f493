/*
 * Tests the data-aware login dialog against every driver the fixture lists. Each parameterised
 * test builds a users table, a data source and the dialog through the login fixture. It drives the
 * modal window with a script of typing, keys, clicks and message answers, then compares the
 * recorded order of dialog events and the table's final state. The unparameterised tests stop a
 * PostgreSQL server, lock an SQLite file, or aim the dialog at a socket that never answers, and
 * check that a failed attempt leaves the window usable for the next one.
 */
#include <arpa/inet.h>
#include <crypt.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "KELDialogs.h"
#include "host/data/DBTables.h"
#include "host/formfiles/FormFiles.h"
#include "host/system/SysCalls.h"
#include "tests/data_fixture.h"
#include "tests/login_fixture.h"
#include "tests/scripted_run.h"

using namespace kel;
using kel::test::LoginOnUsers;
using kel::test::TestDatabase;
using kel::test::TLoginOnUsers;

namespace {

// A data set that is not a table: rows held in memory, no index, no key search.
class TMemoryDataSet : public TDataSet {
 public:
  using TDataSet::TDataSet;
  // Rows are handed out in order by InternalFirst and InternalNext; each is expected to carry the
  // two string fields that InternalOpen declares.
  std::vector<TDBRow> Rows;

 protected:
  std::vector<TDBFieldDef> InternalOpen() override {
    return {{"name", ftString, 40, false}, {"password", ftString, 40, false}};
  }
  void InternalClose() override {}
  bool InternalFirst(TDBRow& Row) override {
    // FPos is reset even when Rows is empty; a later InternalNext then finds 0 + 1 >= 0 and
    // reports the end.
    FPos = 0;
    if (Rows.empty()) return false;
    Row = Rows[0];
    return true;
  }
  bool InternalNext(TDBRow& Row) override {
    // With one row, First leaves FPos at 0 and Next finds 0 + 1 >= 1, so the set ends right after
    // its first row.
    if (FPos + 1 >= Rows.size()) return false;
    Row = Rows[++FPos];
    return true;
  }
  // Posted changes are dropped, so the rows change only through Rows.
  void InternalPost(TDBRow&, const TDBAssignments&, bool) override {}

 private:
  size_t FPos = 0;
};

// The parameter is a driver name handed to TestDatabase, so every test runs once per driver on a
// fresh database holding three users: one with an empty stored password and one whose name
// contains a quote.
class DBLoginDialog : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db = std::make_unique<TestDatabase>(GetParam());
    db->CreateUsers();
    db->AddUsers({{"alice", "secret"}, {"bob", ""}, {"O'Brien", "irish"}});
    owner = std::make_unique<TComponent>(nullptr);
    // LoginOnUsers builds the table, source and dialog under owner; the names set below are what
    // the scripts, form-file test and trace output refer to.
    const TLoginOnUsers login = LoginOnUsers(*owner, db->Name);
    table = login.Table, source = login.Source, dlg = login.Dialog;
    table->SetName("Users");
    source->SetName("UsersSource");
    dlg->SetName("Login");
    // note builds a handler that checks Sender is the dialog and appends the event name, so each
    // test can compare the whole event sequence at once.
    auto note = [this](const char* name) {
      return [this, name](TObject* Sender) {
        EXPECT_EQ(Sender, dlg);
        events.push_back(name);
      };
    };
    dlg->SetOnOk(note("OnOk"));
    dlg->SetOnRightPassword(note("OnRightPassword"));
    dlg->SetOnWrongPassword(note("OnWrongPassword"));
    dlg->SetOnCancel(note("OnCancel"));
    // Records whether the password window already has a modal result when AfterRetries runs,
    // telling a closing window from one still open.
    dlg->SetAfterRetries([this](TObject*) {
      events.push_back(DBPassform->ModalResult() != mrNone ? "AfterRetries" : "AfterRetries(still open)");
    });
  }
  void TearDown() override {
    // Destroying owner frees the table, source and dialog; the checks then require that no
    // password window is still referenced and that the application holds no components.
    owner.reset();
    EXPECT_EQ(DBPassform, nullptr);
    EXPECT_EQ(Application->ComponentCount(), 0);
  }

  // One attempt typed into both edits and sent with Enter.
  static TScript& Attempt(TScript& s, const std::string& user, const std::string& password) {
    // An empty argument skips that edit entirely, so an attempt can reuse what an earlier attempt
    // left in it.
    if (!user.empty()) s.Type("UserEdit", user);
    if (!password.empty()) s.Type("PassEdit", password);
    return s.Key("Enter");
  }
  // Empties an edit between attempts, as a person selecting its text and deleting it would.
  static TScript& Clear(TScript& s, const char* edit) {
    // Sets the text directly instead of typing, since typing into an edit adds to what it holds.
    return s.Call([edit](TForm& f) { static_cast<TEdit*>(FindControl(f, edit))->SetText(""); });
  }
  // The message box that a failed attempt shows, answered.
  static TScript& Message(TScript& s, const std::string& text) {
    // Checks that the message window's caption equals text before answering OK, so a wrong message
    // fails the step.
    return s.Expect("Message", "Caption", text).AnswerMessage("OK");
  }
  bool Run(TScript script) {
    // The script drives the modal window that Execute opens; Run returns whatever Execute returns.
    return RunScripted(std::move(script), [&] { return dlg->Execute(); });
  }
  int UserCount() {
    // Opens a separate table on the same database, so the count does not depend on the fixture
    // table's state or position.
    TTable t(nullptr);
    t.SetDatabaseName(db->Name);
    t.SetTableName("users");
    t.Open();
    int n = 0;
    for (; !t.Eof(); t.Next()) ++n;
    return n;
  }

  std::unique_ptr<TestDatabase> db;
  std::unique_ptr<TComponent> owner;
  TTable* table = nullptr;
  TDataSource* source = nullptr;
  TKELDBPasswordDlg* dlg = nullptr;
  std::vector<std::string> events;
};

// The dialog's default error message, also expected back from a form file.
const std::string kInvalid = "Invalid Username or Password";

}  // namespace

TEST_P(DBLoginDialog, RightPasswordLogsInAndLeavesTheTableOnTheUser) {
  TScript s;
  s.Call([](TForm& f) {
    auto& w = dynamic_cast<TPasswordForm&>(f);
    EXPECT_EQ(&w, DBPassform);
    EXPECT_EQ(w.Caption(), "Database Login");
    // Initial state: the user row is shown and focused, OK is disabled while the password is
    // empty, and the attempt counter starts at 1.
    EXPECT_TRUE(w.UserEdit->Visible() && w.FUserLabel->Visible());
    EXPECT_TRUE(w.UserEdit->Focused());
    EXPECT_FALSE(w.BitBtn1->Enabled());
    EXPECT_EQ(w.Attempt(), 1);
  });
  Attempt(s, "ALICE", "secret");  // the index compares user names without case
  EXPECT_TRUE(Run(std::move(s)));
  EXPECT_EQ(events, (std::vector<std::string>{"OnOk", "OnRightPassword"}));
  EXPECT_TRUE(table->Active());
  EXPECT_EQ(table->IndexFieldNames(), "name");
  EXPECT_EQ(table->FieldByName("name")->AsString(), "alice");
}

// The expected events show that an unknown user fires OnOk alone, while a known user with a wrong
// password adds OnWrongPassword; AfterRetries follows the third failure.
TEST_P(DBLoginDialog, FailedAttemptsShowTheErrorAndUseUpTheRetries) {
  TScript s;
  Message(Attempt(s, "nobody", "secret"), kInvalid);
  s.Call([](TForm& f) {
    auto& w = dynamic_cast<TPasswordForm&>(f);
    EXPECT_EQ(w.Attempt(), 2);
    EXPECT_EQ(w.UserEdit->Text(), "nobody") << "the edits stay as they were";
  });
  Clear(s, "UserEdit").Type("UserEdit", "alice").Type("PassEdit", "x").Key("Enter");
  Message(s, kInvalid);
  Message(Attempt(s, "", "y"), kInvalid);
  // Execute reports true even though every attempt failed.
  EXPECT_TRUE(Run(std::move(s))) << "True whatever the outcome";
  EXPECT_EQ(events,
            (std::vector<std::string>{"OnOk", "OnOk", "OnWrongPassword", "OnOk", "OnWrongPassword", "AfterRetries"}));
}

TEST_P(DBLoginDialog, AFailedAttemptSelectsTheWrongTextSoTypingReplacesIt) {
  // Sent with Enter from the password (the focus stays there), or with a click on OK (the focus
  // goes back to the password).
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "OK clicked" : "Enter");
    events.clear();
    TScript s;
    s.Type("UserEdit", "alice").Type("PassEdit", "wrong");
    // The ternary chooses the sending path: a click on OK or Enter from the password edit.
    click ? s.Click("BitBtn1") : s.Key("Enter");
    Message(s, kInvalid);
    s.Call([](TForm& f) {
      auto& w = dynamic_cast<TPasswordForm&>(f);
      EXPECT_TRUE(w.PassEdit->Focused());
      EXPECT_EQ(w.PassEdit->Text(), "wrong") << "the text is kept, selected";
      // After a failure the whole password is selected: start 0, length 5 for the five characters
      // typed, and the five-character user name is selected as well.
      EXPECT_EQ(w.PassEdit->SelStart(), 0);
      EXPECT_EQ(w.PassEdit->SelLength(), 5);
      EXPECT_EQ(w.UserEdit->SelLength(), 5);
    });
    // The typed text replaces the selection instead of being appended, so the edit then holds the
    // right password.
    s.Type("PassEdit", "secret").Key("Enter");
    EXPECT_TRUE(Run(std::move(s)));
    EXPECT_EQ(events, (std::vector<std::string>{"OnOk", "OnWrongPassword", "OnOk", "OnRightPassword"}));
  }
}

TEST_P(DBLoginDialog, NoRetriesCloseAfterTheFirstFailure) {
  for (int retries : {0, 1}) {
    events.clear();
    // Both 0 and 1 allow a single attempt: the first failure is followed directly by AfterRetries.
    dlg->SetNoOfRetries(static_cast<uint8_t>(retries));
    TScript s;
    Message(Attempt(s, "alice", "wrong"), kInvalid);
    EXPECT_TRUE(Run(std::move(s)));
    EXPECT_EQ(events, (std::vector<std::string>{"OnOk", "OnWrongPassword", "AfterRetries"})) << retries;
  }
}

TEST_P(DBLoginDialog, EmptyStoredPasswordLogsInThroughEnter) {
  TScript s;
  s.Type("UserEdit", "bob").Call([](TForm& f) {
    // OK stays disabled while the password edit is empty, so Enter is the only way to send an
    // empty password.
    EXPECT_FALSE(dynamic_cast<TPasswordForm&>(f).BitBtn1->Enabled()) << "OK waits for a password";
  });
  s.Key("Enter");
  EXPECT_TRUE(Run(std::move(s)));
  EXPECT_EQ(events, (std::vector<std::string>{"OnOk", "OnRightPassword"}));
}

TEST_P(DBLoginDialog, EmptyUserNameFieldSearchesThePrimaryKey) {
  // With no user-name field the typed value is looked up in the primary key, and the table is left
  // without index field names.
  dlg->SetDataUserName("");
  TScript s;
  Attempt(s, "1", "secret");
  EXPECT_TRUE(Run(std::move(s)));
  EXPECT_EQ(table->IndexFieldNames(), "");
  EXPECT_EQ(events, (std::vector<std::string>{"OnOk", "OnRightPassword"}));
}

TEST_P(DBLoginDialog, EmptyErrorMessageStillFails) {
  // An empty text still shows a message box, with an empty caption; the user is unknown, so no
  // OnWrongPassword is expected.
  dlg->SetErrorMessage("");
  dlg->SetNoOfRetries(1);
  TScript s;
  Message(Attempt(s, "nobody", "x"), "");
  EXPECT_TRUE(Run(std::move(s)));
  EXPECT_EQ(events, (std::vector<std::string>{"OnOk", "AfterRetries"}));
}

TEST_P(DBLoginDialog, CancelAndTheCloseBoxReturnTrue) {
  // Cancel fires OnCancel; closing through the close box fires no event at all, and Execute
  // returns true in both cases.
  EXPECT_TRUE(Run(TScript().Click("BitBtn2")));
  EXPECT_EQ(events, (std::vector<std::string>{"OnCancel"}));
  events.clear();
  EXPECT_TRUE(Run(TScript().Close()));
  EXPECT_TRUE(events.empty());
}

TEST_P(DBLoginDialog, NeverPlaysItsSoundAndNeedsADataSource) {
  dlg->SetSound(bExclamation);
  ClearSysCalls();
  EXPECT_TRUE(Run(TScript().Click("BitBtn2")));
  // A sound is set, yet no MessageBeep call may appear among the recorded system calls.
  for (const TSysCall& c : RecordedSysCalls()) EXPECT_NE(c.Name, "MessageBeep");

  delete source;  // the application frees its data source
  // Deleting the source clears the dialog's reference to it; Execute then returns false without
  // opening a window, so an empty script is enough.
  EXPECT_EQ(dlg->DataSource(), nullptr);
  EXPECT_FALSE(Run(TScript())) << "nothing is shown";
}

TEST_P(DBLoginDialog, BadUserNamesNeverLogInAndWriteNothing) {
  // Typed where a person can type them, set directly where a keyboard cannot (a NUL byte, a
  // megabyte of text).
  const std::vector<std::string> names = {"alice'--",
                                          "' OR '1'='1",
                                          "%",
                                          "_",
                                          "alic_",
                                          "alice%",
                                          "O''Brien",
                                          "alice ",
                                          " alice",
                                          std::string("alice\0", 6),
                                          std::string(1 << 20, 'a')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.substr(0, 12));
    events.clear();
    dlg->SetNoOfRetries(1);
    TScript s;
    // SetText reaches the edit with a NUL byte or a megabyte of text, which typing could not
    // deliver.
    s.Call([name](TForm& f) { dynamic_cast<TPasswordForm&>(f).UserEdit->SetText(name); });
    s.Type("PassEdit", "secret").Key("Enter");
    // Every name fails with one retry, so the script answers the message box once and the window
    // closes.
    s.AnswerMessage("OK");
    EXPECT_TRUE(Run(std::move(s)));
    EXPECT_EQ(std::count(events.begin(), events.end(), "OnRightPassword"), 0);
  }
  // The row count stays at the three users the fixture added, so none of the names wrote to the
  // table.
  EXPECT_EQ(UserCount(), 3);
  TScript s;
  Attempt(s, "O'Brien", "irish");  // a quote is just a character
  EXPECT_TRUE(Run(std::move(s)));
  EXPECT_EQ(events.back(), "OnRightPassword");
}

TEST_P(DBLoginDialog, MissingTableFieldOrIndexIsShownAndCounted) {
  // Each case pairs a table name and two field names with a fragment the error text must contain.
  struct Case {
    std::string TableName, UserField, PasswordField, MessagePart;
  };
  for (const Case& c : {Case{"nosuch", "name", "password", "nosuch"}, Case{"users", "name", "nosuch", "nosuch"},
                        Case{"users", "password", "password", "index"}}) {
    SCOPED_TRACE(c.TableName + " " + c.UserField + " " + c.PasswordField);
    events.clear();
    // The table is closed before its table name is changed.
    table->Close();
    table->SetTableName(c.TableName);
    dlg->SetDataUserName(c.UserField);
    dlg->SetDataPassword(c.PasswordField);
    dlg->SetNoOfRetries(1);
    TScript s;
    Attempt(s, "alice", "secret").Call([&](TForm& f) {
      const std::string text = FindControl(f, "Message")->Caption();
      EXPECT_NE(text.find(c.MessagePart), std::string::npos) << text;
    });
    s.AnswerMessage("OK");
    EXPECT_TRUE(Run(std::move(s)));
    // A configuration error shows the error text but fires no OnWrongPassword, and with one retry
    // it ends the dialog.
    EXPECT_EQ(events, (std::vector<std::string>{"OnOk", "AfterRetries"}));
  }
}

TEST_P(DBLoginDialog, ADataSetThatIsNoTableNeverLogsIn) {
  // owner takes the memory data set, so TearDown frees it along with the rest.
  auto* memory = new TMemoryDataSet(owner.get());
  memory->SetName("Memory");
  memory->Rows.push_back({{"alice", "secret"}, {}});
  source->SetDataSet(memory);
  dlg->SetNoOfRetries(1);
  TScript s;
  Attempt(s, "alice", "secret").Call([](TForm& f) {
    // Matching rows alone do not log in: the dialog reports that it needs a table.
    EXPECT_NE(FindControl(f, "Message")->Caption().find("needs a table"), std::string::npos);
  });
  s.AnswerMessage("OK");
  EXPECT_TRUE(Run(std::move(s)));
  EXPECT_EQ(events, (std::vector<std::string>{"OnOk", "AfterRetries"}));
}

TEST_P(DBLoginDialog, HandlerExceptionsAreShownAndTheResultStands) {
  // Raised in OnRightPassword: shown, and the login still succeeded (the window closes).
  dlg->SetOnRightPassword([](TObject*) { throw Exception("welcome failed"); });
  TScript s;
  // An exception from OnRightPassword shows as a message, and the window still closes with the
  // login accepted.
  Message(Attempt(s, "alice", "secret"), "welcome failed");
  EXPECT_TRUE(Run(std::move(s)));
  // Raised in OnWrongPassword: shown instead of the error message; the attempt failed.
  dlg->SetOnWrongPassword([](TObject*) { throw Exception("logged elsewhere"); });
  TScript t;
  Message(Attempt(t, "alice", "nope"), "logged elsewhere");
  // An exception from OnWrongPassword replaces the error message; Cancel then closes the
  // still-open window.
  t.Click("BitBtn2");
  EXPECT_TRUE(Run(std::move(t)));
}

// The inner dialog shares the outer one's data source and runs from inside the outer
// OnWrongPassword; DBPassform must point at the outer window again afterwards.
TEST_P(DBLoginDialog, ANestedLoginHasAWindowOfItsOwn) {
  TKELDBPasswordDlg inner(nullptr);
  inner.SetDataSource(source);
  inner.SetDataUserName("name");
  inner.SetDataPassword("password");
  bool innerOk = false;
  inner.SetOnRightPassword([&](TObject*) { innerOk = true; });
  TPasswordForm* outer = nullptr;
  dlg->SetOnWrongPassword([&](TObject*) {
    outer = DBPassform;
    EXPECT_TRUE(inner.Execute());
    EXPECT_EQ(DBPassform, outer) << "the outer window is back";
  });
  TScript s;
  Attempt(s, "alice", "nope");
  Attempt(s, "bob", "");  // typed into the inner window
  Message(s, kInvalid);   // the outer attempt still failed
  Attempt(Clear(s, "PassEdit"), "", "secret");
  EXPECT_TRUE(Run(std::move(s)));
  EXPECT_TRUE(innerOk);
  // The inner login moves the shared table to the second user, and the outer retry moves it back
  // to the first.
  EXPECT_EQ(table->FieldByName("name")->AsString(), "alice");
}

TEST_P(DBLoginDialog, HashedPasswordsAreCheckedWithCrypt) {
  // One hash of each family the system's library makes.
  for (const char* prefix : {"$y$", "$6$", "$2b$", "$5$"}) {
    SCOPED_TRACE(prefix);
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // Builds a setting for each hash family with the library's defaults (count 0, no supplied
    // random bytes) and checks that the hash starts with its prefix.
    ASSERT_NE(crypt_gensalt_rn(prefix, 0, nullptr, 0, setting, sizeof setting), nullptr);
    crypt_data data{};
    const std::string hash = crypt_r("s3cret pass", setting, &data);
    ASSERT_EQ(hash.rfind(prefix, 0), 0u);
    table->Close();
    // The previous round's row is deleted first, so the name matches one row only.
    db->Exec("DELETE FROM users WHERE name = 'hashed'");
    db->AddUsers({{"hashed", hash}});

    dlg->SetHashedPasswords(true);
    events.clear();
    TScript s;
    // The first password differs only in the case of its last letter and must fail; the cleared
    // edit then takes the exact password.
    Message(Attempt(s, "hashed", "s3cret pasS"), kInvalid);
    Attempt(Clear(s, "PassEdit"), "", "s3cret pass");
    EXPECT_TRUE(Run(std::move(s)));
    EXPECT_EQ(events, (std::vector<std::string>{"OnOk", "OnWrongPassword", "OnOk", "OnRightPassword"}));
  }
  // A stored value that is no hash never matches, not even itself.
  dlg->SetHashedPasswords(true);
  dlg->SetNoOfRetries(1);
  TScript s;
  Message(Attempt(s, "alice", "secret"), kInvalid);
  EXPECT_TRUE(Run(std::move(s)));
  EXPECT_EQ(events.back(), "AfterRetries");
}

TEST_P(DBLoginDialog, FormFilesHoldTheTableAndTheReferences) {
  // Writes owner with its children to form text and reads a copy back; the data-source reference
  // must survive as text and point to the copied table.
  const std::string text = WriteComponent(*owner);
  EXPECT_NE(text.find("DataSource = "), std::string::npos) << text;
  std::unique_ptr<TComponent> copy(ReadComponent(text, nullptr));
  // Index 2 is expected to hold the dialog, the third component that LoginOnUsers creates.
  auto* d = dynamic_cast<TKELDBPasswordDlg*>(copy->Components(2));
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->DataSource(), nullptr);
  auto* t = dynamic_cast<TTable*>(d->DataSource()->DataSet());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->TableName(), "users");
  EXPECT_EQ(d->ErrorMessage(), kInvalid);
  EXPECT_EQ(d->DataUserName(), "name");
  EXPECT_FALSE(d->HashedPasswords());
}

// One instance of each test per driver from DriversUnderTest, named by DriverTestName.
INSTANTIATE_TEST_SUITE_P(Drivers, DBLoginDialog, ::testing::ValuesIn(kel::test::DriversUnderTest()),
                         kel::test::DriverTestName);

// --- A server that goes away ----------------------------------------------------------------

TEST(DBLoginDialogServer, AnAttemptWhileTheServerIsDownFailsAndTheNextOneWorks) {
  const char* ctl = std::getenv("KEL_TEST_PGCTL");
  // Runs only when a control command and a disposable PostgreSQL server are both configured
  // through the environment.
  if (!ctl || !std::getenv("KEL_TEST_POSTGRES")) GTEST_SKIP() << "no throw-away PostgreSQL server";
  auto server = [ctl](const char* what) {
    // Runs the control command with its output discarded and fails the step on a non-zero exit
    // status.
    ASSERT_EQ(std::system((std::string(ctl) + " " + what + " >/dev/null 2>&1").c_str()), 0) << what;
  };
  TestDatabase db("postgres");
  db.CreateUsers();
  db.AddUsers({{"alice", "secret"}});
  TComponent owner(nullptr);
  const auto [table, source, dlg] = LoginOnUsers(owner, db.Name);
  int logins = 0;
  dlg->SetOnRightPassword([&](TObject*) { ++logins; });

  // Down before the table was ever opened, then down between two attempts on the open table.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    TScript s;
    // The server is stopped after the typing and before Enter, so the attempt itself meets the
    // missing server.
    s.Type("UserEdit", "alice").Type("PassEdit", "secret").Call([&](TForm&) { server("stop -m fast"); });
    s.Key("Enter").Call([&](TForm& f) {
      EXPECT_EQ(logins, round) << "no login while the server is away";
      EXPECT_NE(FindControl(f, "Message")->Caption(), "");
    });
    // Once the server is back, Enter alone retries, since the edits still hold both texts.
    s.AnswerMessage("OK").Call([&](TForm&) { server("start"); }).Key("Enter");
    EXPECT_TRUE(RunScripted(std::move(s), [&] { return dlg->Execute(); }));
    EXPECT_EQ(logins, round + 1);
    EXPECT_TRUE(table->Active());
  }
}

// --- A database file that another program has locked ----------------------------------------

TEST(DBLoginDialogFile, ALockedDatabaseFailsTheAttemptAndTheNextOneWorks) {
  TestDatabase db("sqlite");
  db.Exec("PRAGMA journal_mode = DELETE");  // readers wait for a writer's lock, as by default
  db.CreateUsers();
  db.AddUsers({{"alice", "secret"}});
  TComponent owner(nullptr);
  const auto [table, source, dlg] = LoginOnUsers(owner, db.Name);
  int logins = 0;
  dlg->SetOnRightPassword([&](TObject*) { ++logins; });

  // A second connection to the same file holds the lock while the dialog tries to read.
  std::unique_ptr<TDBConnection> other = ConnectDatabase(db.Name);
  TScript s;
  s.Type("UserEdit", "alice").Type("PassEdit", "secret").Call([&](TForm&) {
    // The exclusive transaction stays open across the attempt, whose message must mention the
    // lock.
    other->ExecSQL("BEGIN EXCLUSIVE; UPDATE users SET notes = 'busy'");
  });
  s.Key("Enter").Call([&](TForm& f) {
    EXPECT_NE(FindControl(f, "Message")->Caption().find("locked"), std::string::npos);
    EXPECT_EQ(logins, 0);
  });
  // Rolling back releases the lock, so a repeated Enter logs in.
  s.AnswerMessage("OK").Call([&](TForm&) { other->ExecSQL("ROLLBACK"); }).Key("Enter");
  EXPECT_TRUE(RunScripted(std::move(s), [&] { return dlg->Execute(); }));
  EXPECT_EQ(logins, 1);
}

// --- A server that accepts and never answers -------------------------------------------------

namespace {

// A TCP port on this machine whose connections the kernel accepts and nobody ever answers: what
// a hung server or a black-holing firewall looks like to a client.
class SilentServer {
 public:
  // Binds to loopback with port 0 from the zeroed address so the kernel picks a free port, listens
  // with a backlog of 16, and reads the chosen port back. Nothing ever calls accept or writes, so
  // clients get no reply.
  SilentServer() : FSocket(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&addr), size) != 0 || ::listen(FSocket, 16) != 0 ||
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
      throw std::runtime_error("no listening socket");
    FPort = ntohs(addr.sin_port);
  }
  // Closing the socket gives the port back once the test ends.
  ~SilentServer() { ::close(FSocket); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int Port() const { return FPort; }

 private:
  int FSocket;
  int FPort = 0;
};

// Placed in the connection strings so the tests can check it never shows up in a message.
const char* const kServerPassword = "Hunter2Secret";

bool HasPostgresDriver() {
  // Gets the available driver names so the tests can skip when PostgreSQL is not among them.
  const std::vector<std::string> names = DatabaseDriverNames();
  return std::find(names.begin(), names.end(), "postgres") != names.end();
}

}  // namespace

TEST(DBLoginDialogServer, ASilentServerTimesOutClearlyAndTheWindowStaysUsable) {
  if (!HasPostgresDriver()) GTEST_SKIP() << "no PostgreSQL driver";
  SilentServer server;
  const std::string address = "127.0.0.1:" + std::to_string(server.Port());
  // connect_timeout=2 sets the wait that the timing checks below expect.
  const std::string name = "host=127.0.0.1 port=" + std::to_string(server.Port()) +
                           " dbname=users user=kel password=" + kServerPassword + " connect_timeout=2";
  TComponent owner(nullptr);
  const auto [table, source, dlg] = LoginOnUsers(owner, name);
  dlg->SetNoOfRetries(1);  // a timeout counted as an attempt would close the window
  int wrong = 0, after = 0;
  dlg->SetOnWrongPassword([&](TObject*) { ++wrong; });
  dlg->SetAfterRetries([&](TObject*) { ++after; });
  std::vector<std::string> messages;
  // The clock starts before the script runs; waited is taken while the message window is showing.
  const auto started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration waited{};
  TScript s;
  s.Type("UserEdit", "alice").Type("PassEdit", "typed").Key("Enter").Call([&](TForm& f) {
    waited = std::chrono::steady_clock::now() - started;
    messages.push_back(FindControl(f, "Message")->Caption());
  });
  s.AnswerMessage("OK").Call([&](TForm& f) {
    // After the message is answered, the login window is still the modal form and OK is enabled
    // again.
    EXPECT_EQ(Application->ActiveModalForm(), &f) << "the login window is still there";
    EXPECT_TRUE(FindControl(f, "BitBtn1")->Enabled()) << "and usable again";
  });
  s.Click("BitBtn2");
  EXPECT_TRUE(RunScripted(std::move(s), [&] { return dlg->Execute(); }));
  ASSERT_EQ(messages.size(), 1u);
  // The message must give the timeout, name the server address, and leave out the password.
  EXPECT_NE(messages[0].find("did not answer within 2 seconds"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find(address), std::string::npos) << "names the server: " << messages[0];
  EXPECT_EQ(messages[0].find(kServerPassword), std::string::npos) << messages[0];
  // The wait is the connection string's: two seconds, and the message within one more.
  EXPECT_GE(waited, std::chrono::seconds(2));
  EXPECT_LT(waited, std::chrono::seconds(3));
  // A timeout counts as neither a wrong password nor a used-up retry, and the table stays closed.
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(table->Active());
}

TEST(DBLoginDialogServer, CancelWorksWhileTheWindowWaitsForTheServer) {
  if (!HasPostgresDriver()) GTEST_SKIP() << "no PostgreSQL driver";
  SilentServer server;
  TComponent owner(nullptr);
  // The URL form carries a 30-second timeout, far longer than the test should take.
  const auto [table, source, dlg] =
      LoginOnUsers(owner, "postgresql://kel:" + std::string(kServerPassword) +
                              "@127.0.0.1:" + std::to_string(server.Port()) + "/users?connect_timeout=30");
  int cancelled = 0;
  dlg->SetOnCancel([&](TObject*) { ++cancelled; });
  const auto started = std::chrono::steady_clock::now();
  // Cancel is the step after Enter: it is taken while the login waits for the server, and the
  // window closes without a message (none is answered here).
  EXPECT_TRUE(RunScripted(TScript().Type("UserEdit", "alice").Type("PassEdit", "typed").Key("Enter").Click("BitBtn2"),
                          [&] { return dlg->Execute(); }));
  // Finishing well under 30 seconds shows that Cancel cut the wait short instead of waiting for
  // the timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(table->Active());
}
