/*
 * Tests TTable, its fields and data links against each database driver that
 * kel::test::DriversUnderTest names, then a few cases that need a SQLite file. Each parameterised
 * test gets a fresh TestDatabase with the users table, opens TTable objects on it by table name
 * and index fields, and checks browsing order across pages, key searches, the browse, edit and
 * insert states, byte-exact round trips and the errors raised. Column walks a table from First to
 * Eof, so every caller finds the cursor past the last row afterwards. The SQLiteFiles tests build
 * their own databases and cover a missing file, write locks, read-only opening and SQLite's number
 * storage.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "host/controls/DBCtrls.h"
#include "host/data/DBTables.h"
#include "host/objects/Strings.h"
#include "tests/data_fixture.h"

using namespace kel;
using kel::test::TestDatabase;

namespace {

class DataAccess : public ::testing::TestWithParam<std::string> {
 protected:
  // A new database for the driver named by the parameter, with the users table already created.
  void SetUp() override {
    db = std::make_unique<TestDatabase>(GetParam());
    db->CreateUsers();
  }
  // Builds an unopened table on users each time; an empty index means the primary key.
  std::unique_ptr<TTable> Users(const std::string& index = "") const {
    auto t = std::make_unique<TTable>(nullptr);
    t->SetDatabaseName(db->Name);
    t->SetTableName("users");
    t->SetIndexFieldNames(index);
    return t;
  }
  // A null field reads as '<null>', so nulls can be counted apart from empty text.
  std::vector<std::string> Column(TTable& t, const std::string& field) const {
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next())
      out.push_back(t.FieldByName(field)->IsNull() ? "<null>" : t.FieldByName(field)->AsString());
    return out;
  }
  std::unique_ptr<TestDatabase> db;
};

// Casts through unsigned char because std::tolower is undefined for negative values other than
// EOF.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TEST_P(DataAccess, BrowsesEveryRowOnceInIndexOrderAcrossPages) {
  // More rows than three pages, names in mixed case and order, a group index with many ties and
  // nulls: the page boundaries must neither skip nor repeat a row.
  std::vector<TestDatabase::User> users;
  // 3*PageSize+5 rows give three full pages and a partial one; the values 1000, 1037, 1074 and so
  // on are all distinct, and seed 7 makes the shuffle the same on every run.
  std::vector<int> numbers(3 * TTable::PageSize + 5);
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<int>(i * 37 + 1000);
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
  for (size_t i = 0; i < numbers.size(); ++i) {
    // Letters and digits only, so that every collation orders them alike.
    const std::string name = (i % 2 ? "User" : "user") + std::to_string(numbers[i]);
    // Even rows are spelled 'user' and odd ones 'User', so a case-sensitive order would split
    // them; every seventh row has a null group, the rest have i % 3.
    users.push_back({name, "pw", "", i % 7 == 0 ? std::nullopt : std::optional<int>(static_cast<int>(i % 3))});
  }
  db->AddUsers(users);

  auto t = Users("name");
  t->Open();
  std::vector<std::string> names = Column(*t, "name");
  std::vector<std::string> expected;
  for (auto& u : users) expected.push_back(u.Name);
  // Compares lower-cased names because the name index ignores case.
  std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return Lower(a) < Lower(b); });
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(t->Eof());

  // Switches the index on the open table; the many ties in grp are where the page boundaries could
  // skip or repeat rows.
  t->SetIndexFieldNames("grp");
  std::vector<std::string> groups = Column(*t, "grp"), ids = Column(*t, "id");
  EXPECT_EQ(groups.size(), users.size());
  std::sort(ids.begin(), ids.end());
  // Ids are unique per row, so a duplicate after sorting means a row was read twice.
  EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "a row came twice";
  // Nulls come first or last, as the database orders them; the rest ascend.
  std::vector<std::string> nonNull;
  for (auto& g : groups)
    if (g != "<null>") nonNull.push_back(g);
  EXPECT_TRUE(std::is_sorted(nonNull.begin(), nonNull.end()));
  // Rows counted as '<null>' must match exactly the users built without a group.
  EXPECT_EQ(users.size() - nonNull.size(),
            static_cast<size_t>(std::count_if(users.begin(), users.end(), [](auto& u) { return !u.Group; })));
}

TEST_P(DataAccess, RowsWithoutAKeyAreAllBrowsedOnce) {
  // A table without a primary key and a view: nothing tells two rows apart, so the pages cannot
  // go on from a row. Every row must still come, once, also when an index has ties.
  const int count = 3 * static_cast<int>(TTable::PageSize) + 5;
  // One INSERT holds every row, with grp cycling 0, 1, 2 and messages m0 up to m(count-1); the
  // messages are compared after sorting, since without a key no order is expected.
  std::string insert = "INSERT INTO log (grp, msg) VALUES ";
  std::vector<std::string> expected;
  for (int i = 0; i < count; ++i) {
    expected.push_back("m" + std::to_string(i));
    insert += (i ? ", (" : "(") + std::to_string(i % 3) + ", 'm" + std::to_string(i) + "')";
  }
  std::sort(expected.begin(), expected.end());
  db->Exec("CREATE TABLE log (grp INTEGER, msg VARCHAR(20))");
  db->Exec("CREATE INDEX log_grp ON log (grp)");
  db->Exec(insert);
  db->Exec("CREATE VIEW log_view AS SELECT grp, msg FROM log");
  for (const auto& [table, index] :
       std::vector<std::pair<std::string, std::string>>{{"log", ""}, {"log", "grp"}, {"log_view", ""}}) {
    SCOPED_TRACE(table + "/" + index);
    TTable t(nullptr);
    t.SetDatabaseName(db->Name);
    t.SetTableName(table);
    t.SetIndexFieldNames(index);
    t.Open();
    std::vector<std::string> messages = Column(t, "msg");
    if (!index.empty()) {
      std::vector<std::string> groups = Column(t, "grp");
      EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end()));
    }
    std::sort(messages.begin(), messages.end());
    EXPECT_EQ(messages, expected);
  }
}

TEST_P(DataAccess, ATableWithoutAKeyBrowsesOnFromARowFoundByKey) {
  // Rows with grp 1 or 2 are the ones where i % 3 is not zero; starting from the first row of
  // group 1 on the grp index, browsing must reach exactly those.
  const int count = 2 * static_cast<int>(TTable::PageSize) + 5;
  std::string insert = "INSERT INTO log (grp, msg) VALUES ";
  std::vector<std::string> expected;
  for (int i = 0; i < count; ++i) {
    insert += (i ? ", (" : "(") + std::to_string(i % 3) + ", 'm" + std::to_string(i) + "')";
    if (i % 3) expected.push_back("m" + std::to_string(i));
  }
  std::sort(expected.begin(), expected.end());
  db->Exec("CREATE TABLE log (grp INTEGER, msg VARCHAR(20))");
  db->Exec("CREATE INDEX log_grp ON log (grp)");
  db->Exec(insert);
  TTable t(nullptr);
  t.SetDatabaseName(db->Name);
  t.SetTableName("log");
  t.SetIndexFieldNames("grp");
  t.Open();
  ASSERT_TRUE(t.FindKey({"1"}));
  std::vector<std::string> seen;
  // The guard stops the loop after count+1 rows, so a browse that repeats rows without end ends in
  // a failed comparison.
  for (int guard = 0; !t.Eof() && guard <= count; t.Next(), ++guard) seen.push_back(t.FieldByName("msg")->AsString());
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, expected) << "every row from the first of group 1 on, once";
}

TEST_P(DataAccess, FindKeyMovesTheCursorAndBrowsingGoesOnFromThere) {
  // On the name index the cursor starts at alice; 'BOB' finds bob, Next gives carol, and a failed
  // search leaves carol current. After dave, Next sets Eof and the record stays on dave.
  db->AddUsers({{"carol", "c"}, {"alice", "a"}, {"bob", "b"}, {"dave", "d"}});
  auto t = Users("name");
  t->Open();
  EXPECT_EQ(t->FieldByName("name")->AsString(), "alice");
  ASSERT_TRUE(t->FindKey({"BOB"}));  // the index compares without case
  EXPECT_EQ(t->FieldByName("password")->AsString(), "b");
  t->Next();
  EXPECT_EQ(t->FieldByName("name")->AsString(), "carol");
  EXPECT_FALSE(t->FindKey({"zed"}));
  EXPECT_EQ(t->FieldByName("name")->AsString(), "carol") << "a failed search must not move";
  t->Next();
  t->Next();
  EXPECT_TRUE(t->Eof());
  EXPECT_EQ(t->FieldByName("name")->AsString(), "dave");
}

TEST_P(DataAccess, CaseSensitivityIsTheIndexs) {
  // Replaces the fixture's database with one whose name index compares case by case.
  db = std::make_unique<TestDatabase>(GetParam());
  db->CreateUsers(/*caseInsensitive=*/false);
  db->AddUsers({{"alice", "a"}});
  auto t = Users("name");
  t->Open();
  EXPECT_TRUE(t->FindKey({"alice"}));
  EXPECT_FALSE(t->FindKey({"ALICE"}));
}

TEST_P(DataAccess, KeysAreValuesNeverQueryText) {
  // Keys with quotes, SQL wildcards and SQL text must match only the exact stored value, so 'a%'
  // and '_' find nothing although 'a' and 'a_b' exist.
  db->AddUsers({{"O'Brien", "1"}, {"100%", "2"}, {"a_b", "3"}, {"a", "4"}, {"x\"; DROP TABLE users; --", "5"}});
  auto t = Users("name");
  t->Open();
  for (const char* found : {"O'Brien", "100%", "a_b", "x\"; DROP TABLE users; --"})
    EXPECT_TRUE(t->FindKey({found})) << found;
  const std::string megabyte(1 << 20, 'a');
  for (const std::string& key : {std::string("a%"), std::string("_"), std::string("%"), std::string("a\0b", 3),
                                 std::string("a\0", 2), megabyte, std::string("' OR '1'='1")}) {
    SCOPED_TRACE(key.substr(0, 20));
    try {
      EXPECT_FALSE(t->FindKey({key}));
    } catch (const EDatabaseError& e) {
      // A value the database cannot hold (a NUL byte in text) may be refused, clearly.
      EXPECT_NE(std::string(e.what()), "");
    }
  }
  // Still five rows, so no key changed the table.
  EXPECT_EQ(Column(*t, "name").size(), 5u);
}

TEST_P(DataAccess, IndexFieldNamesMustMatchAnIndex) {
  db->AddUsers({{"alice", "a"}, {"bob", "b"}});
  {
    auto t = Users("");  // the primary key
    t->Open();
    // Without index names the primary key is used; '2' finds bob, the second user added.
    ASSERT_TRUE(t->FindKey({"2"}));
    EXPECT_EQ(t->FieldByName("name")->AsString(), "bob");
  }
  struct Case {
    std::string Table, Index, MessagePart;
  };
  // No index on password, an unknown field, an unknown table: each Open fails with a message
  // naming the problem and leaves the table closed.
  for (const Case& c : {Case{"users", "password", "index"}, Case{"users", "nosuchfield", "nosuchfield"},
                        Case{"nosuchtable", "", "nosuchtable"}}) {
    SCOPED_TRACE(c.Table + "/" + c.Index);
    auto t = Users(c.Index);
    t->SetTableName(c.Table);
    try {
      t->Open();
      FAIL() << "opened";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.MessagePart), std::string::npos) << e.what();
    }
    EXPECT_FALSE(t->Active());
  }
  // Changing to an index that does not exist keeps the one in use.
  auto t = Users("name");
  t->Open();
  EXPECT_THROW(t->SetIndexFieldNames("notes"), EDatabaseError);
  EXPECT_EQ(t->IndexFieldNames(), "name");
  EXPECT_TRUE(t->FindKey({"bob"}));
}

// A field can be set only in dsEdit or dsInsert; Cancel drops the change, Post writes it, and
// after an insert the table reads the stored row back, so the generated id is filled.
TEST_P(DataAccess, EditInsertPostAndCancel) {
  db->AddUsers({{"alice", "a"}});
  auto t = Users("name");
  t->Open();
  EXPECT_EQ(t->State(), dsBrowse);
  EXPECT_THROW(t->FieldByName("notes")->SetAsString("x"), EDatabaseError);  // not editing

  t->Edit();
  EXPECT_EQ(t->State(), dsEdit);
  t->FieldByName("notes")->SetAsString("first");
  t->Cancel();
  EXPECT_EQ(t->State(), dsBrowse);
  EXPECT_TRUE(t->FieldByName("notes")->IsNull());

  t->Edit();
  t->FieldByName("notes")->SetAsString("line 1\nline 2");
  t->Post();
  t->Insert();
  EXPECT_EQ(t->State(), dsInsert);
  t->FieldByName("name")->SetAsString("zoe");
  t->FieldByName("grp")->SetAsInteger(42);
  t->Post();
  EXPECT_EQ(t->FieldByName("name")->AsString(), "zoe");
  EXPECT_FALSE(t->FieldByName("id")->IsNull()) << "the stored row is read back";
  EXPECT_EQ(t->FieldByName("grp")->AsString(), "42");

  auto again = Users("name");
  again->Open();
  ASSERT_TRUE(again->FindKey({"alice"}));
  EXPECT_EQ(again->FieldByName("notes")->AsString(), "line 1\nline 2");
  ASSERT_TRUE(again->FindKey({"zoe"}));
  EXPECT_EQ(again->FieldByName("grp")->AsInteger(), 42);
  // A text such as 'zoe' cannot be read as an integer.
  EXPECT_THROW(again->FieldByName("name")->AsInteger(), EConvertError);
}

// After its primary key changes from 2 to 100, the next post must still reach the same row; ids 1,
// 3 and 100 afterwards show bob was renumbered, not copied.
TEST_P(DataAccess, ARecordWhoseKeyChangedStaysTheSameRecord) {
  db->AddUsers({{"alice", "a"}, {"bob", "b"}, {"carol", "c"}});
  auto t = Users("name");
  t->Open();
  ASSERT_TRUE(t->FindKey({"bob"}));
  t->Edit();
  t->FieldByName("id")->SetAsInteger(100);
  t->Post();
  EXPECT_EQ(t->FieldByName("id")->AsInteger(), 100);
  // The next change goes to the same row, under its new key.
  t->Edit();
  t->FieldByName("notes")->SetAsString("renumbered");
  EXPECT_NO_THROW(t->Post());
  t->Next();
  EXPECT_EQ(t->FieldByName("name")->AsString(), "carol");

  auto again = Users("");
  again->Open();
  EXPECT_EQ(Column(*again, "id"), (std::vector<std::string>{"1", "3", "100"}));
  ASSERT_TRUE(again->FindKey({"100"}));
  EXPECT_EQ(again->FieldByName("notes")->AsString(), "renumbered");
  EXPECT_EQ(Column(*again, "notes"), (std::vector<std::string>{"<null>", "<null>", "renumbered"}));
}

TEST_P(DataAccess, ARowThatTheDatabaseDidNotStoreIsNoSuccess) {
  // A trigger drops some new rows without an error; posting one must not pass for stored, nor
  // make another row the current record.
  if (db->Postgres())
    db->Exec(
        "CREATE FUNCTION skip_zed() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN IF NEW.name = 'zed' THEN RETURN NULL; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER no_zed BEFORE INSERT ON users FOR EACH ROW EXECUTE FUNCTION skip_zed()");
  else
    db->Exec("CREATE TRIGGER no_zed BEFORE INSERT ON users WHEN NEW.name = 'zed' BEGIN SELECT RAISE(IGNORE); END");
  auto t = Users("name");
  t->Open();
  t->Insert();
  t->FieldByName("name")->SetAsString("amy");
  t->Post();
  t->Insert();
  t->FieldByName("name")->SetAsString("zed");
  // The dropped row is reported as an error, and the table stays in dsInsert with the typed
  // values, so the record can be corrected or cancelled; only amy is stored.
  EXPECT_THROW(t->Post(), EDatabaseError);
  EXPECT_EQ(t->State(), dsInsert);
  EXPECT_EQ(t->FieldByName("name")->AsString(), "zed");
  t->Cancel();

  auto again = Users("name");
  again->Open();
  EXPECT_EQ(Column(*again, "name"), std::vector<std::string>{"amy"});
}

TEST_P(DataAccess, BinaryValuesKeepEveryByte) {
  db->AddUsers({{"alice", "a"}});
  std::string bytes;
  // Every byte value 0 to 255, twice over, 512 bytes including NUL.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += bytes;
  auto t = Users("name");
  t->Open();
  t->Edit();
  t->FieldByName("photo")->SetAsString(bytes);
  t->Post();
  auto again = Users("name");
  again->Open();
  EXPECT_EQ(again->FieldByName("photo")->AsString(), bytes);
  EXPECT_EQ(again->FieldByName("photo")->DataType(), ftBlob);
  EXPECT_EQ(again->FieldByName("notes")->DataType(), ftMemo);
  EXPECT_EQ(again->FieldByName("name")->DataType(), ftString);
  EXPECT_EQ(again->FieldByName("name")->Size(), 40);
  EXPECT_EQ(again->FieldByName("id")->DataType(), ftInteger);
}

// A record's values are shared between the record, its page, what Cancel restores and what a
// statement writes. Every kind of value (empty, line breaks of each kind, NUL bytes, larger than a
// database page, null) must come back byte for byte, and editing it must never reach the old
// value that Cancel puts back, even after a post the database refused.
TEST_P(DataAccess, ValuesComeBackByteExactAndCancelPutsTheOldOnesBack) {
  db->AddUsers({{"alice", "a"}, {"bob", "b"}});
  if (db->Postgres())
    db->Exec(
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN IF NEW.notes = 'refused' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER refuse BEFORE UPDATE ON users FOR EACH ROW EXECUTE FUNCTION refuse()");
  else
    db->Exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON users WHEN NEW.notes = 'refused' BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END");
  std::string lines, binary;
  // i % 3 not zero gives CRLF; otherwise odd i gives LF and even i CR, so all three endings occur
  // among the 40000 lines.
  for (int i = 0; i < 40000; ++i) lines += "line " + std::to_string(i) + (i % 3 ? "\r\n" : i % 2 ? "\n" : "\r");
  for (int i = 0; i < 300000; ++i) binary += static_cast<char>((i * 7) % 256);
  struct Case {
    std::string Field;
    TDBValue Value;
  };
  std::vector<Case> cases = {
      {"notes", ""},     {"notes", "one\r\ntwo\rthree\n"}, {"notes", lines}, {"notes", std::nullopt},
      {"photo", binary}, {"photo", std::string("\0", 1)},  {"photo", ""}};
  // Postgres text cannot hold NUL bytes. The 15 bytes include the literal's own closing NUL, so
  // this text ends in two NULs.
  if (!db->Postgres()) cases.push_back({"notes", lines + std::string("\0 after a NUL\0", 15)});  // text with NULs
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Field + " of " + std::to_string(c.Value ? c.Value->size() : 0) + " bytes");
    auto t = Users("name");
    t->Open();
    ASSERT_TRUE(t->FindKey({"alice"}));
    t->Edit();
    // Clear sets the null case; every other case writes its bytes.
    c.Value ? t->FieldByName(c.Field)->SetAsString(*c.Value) : t->FieldByName(c.Field)->Clear();
    t->Post();
    auto check = [&](TTable& table) {
      EXPECT_EQ(table.FieldByName(c.Field)->IsNull(), !c.Value);
      // Compared with == inside EXPECT_TRUE, so a failure prints only the short message and not
      // both values.
      EXPECT_TRUE(table.FieldByName(c.Field)->AsString() == c.Value.value_or("")) << "the bytes differ";
    };
    check(*t);
    auto again = Users("name");
    again->Open();
    check(*again);  // read as the first row of a page
    again->Next();
    EXPECT_EQ(again->FieldByName("name")->AsString(), "bob");
    again->First();
    check(*again);

    // After Edit and Cancel the posted value must be back; a post refused by the trigger must
    // leave dsEdit, and Cancel must still put back the posted value, also when photo was changed
    // with notes.
    again->Edit();
    again->FieldByName(c.Field)->SetAsString("changed");
    again->Cancel();
    check(*again);
    again->Edit();
    again->FieldByName("notes")->SetAsString("refused");
    if (c.Field != "notes") again->FieldByName(c.Field)->SetAsString("changed too");
    EXPECT_THROW(again->Post(), EDatabaseError);
    EXPECT_EQ(again->State(), dsEdit);
    again->Cancel();
    check(*again);
  }
}

// Memo and binary values are read from each row of a page on its own; numbers that a column
// without a text type keeps as numbers read as their text.
TEST_P(DataAccess, MemoAndBinaryValuesOfEveryRowAcrossPages) {
  std::vector<kel::test::TestDatabase::User> users;
  for (int i = 0; i < 150; ++i) {
    std::string notes;
    // Row i holds i*40 lines, from none for user1000 to 149*40 = 5960 for user1149.
    for (int k = 0; k < i * 40; ++k) notes += "row " + std::to_string(i) + "\r\n";
    users.push_back({"user" + std::to_string(1000 + i), "p", notes});
  }
  db->AddUsers(users);
  // SQLite keeps 42 and 1.5 in photo as numbers; they must read as '42' and '1.5' on rows 1 and 2.
  if (!db->Postgres())
    db->Exec(
        "UPDATE users SET photo = 42 WHERE name = 'user1001'; UPDATE users SET photo = 1.5 WHERE name = 'user1002'");
  auto t = Users("name");
  t->Open();
  size_t i = 0;
  for (; !t->Eof(); t->Next(), ++i) {
    ASSERT_LT(i, users.size());
    EXPECT_EQ(t->FieldByName("name")->AsString(), users[i].Name);
    EXPECT_TRUE(t->FieldByName("notes")->AsString() == users[i].Notes) << users[i].Name;
    const char* photo = db->Postgres() || i == 0 || i > 2 ? "<null>" : i == 1 ? "42" : "1.5";
    EXPECT_EQ(t->FieldByName("photo")->IsNull() ? "<null>" : t->FieldByName("photo")->AsString(), photo);
  }
  EXPECT_EQ(i, users.size());
}

// The field names come in table order before Open, and opening does not change them.
TEST_P(DataAccess, FieldNamesWithoutOpening) {
  auto t = Users();
  EXPECT_EQ(t->GetFieldNames(), (std::vector<std::string>{"id", "name", "password", "notes", "photo", "grp"}));
  EXPECT_FALSE(t->Active());
  t->Open();
  TStringList list;
  t->GetFieldNames(&list);
  EXPECT_EQ(list.Count(), 6);
  EXPECT_THROW(t->FieldByName("nope"), EDatabaseError);
  // FindField ignores case and returns the same field object as FieldByName.
  EXPECT_EQ(t->FindField("NAME"), t->FieldByName("name"));
}

// Owner owns both the table and the source; deleting the table clears the source's DataSet and
// deactivates the link, and deleting the source clears the link's DataSource.
TEST_P(DataAccess, DataLinksFollowTheDataSet) {
  db->AddUsers({{"alice", "a", "hello"}});
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* table = new TTable(owner.get());
  table->SetDatabaseName(db->Name);
  table->SetTableName("users");
  auto* source = new TDataSource(owner.get());
  source->SetDataSet(table);

  TFieldDataLink link;
  int changes = 0;
  link.OnDataChange = [&](TObject*) { ++changes; };
  link.SetDataSource(source);
  link.SetFieldName("notes");
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(link.Field(), nullptr);
  table->Open();
  ASSERT_NE(link.Field(), nullptr);
  EXPECT_EQ(link.Field()->AsString(), "hello");
  // Opening the table must have told the link at least once.
  EXPECT_GT(changes, 0);

  source->SetAutoEdit(false);
  EXPECT_FALSE(link.Edit()) << "no automatic editing";
  EXPECT_EQ(table->State(), dsBrowse);
  source->SetAutoEdit(true);
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(table->State(), dsEdit);
  table->Cancel();

  delete table;  // the data source lets go
  EXPECT_EQ(source->DataSet(), nullptr);
  EXPECT_FALSE(link.Active());
  delete source;
  EXPECT_EQ(link.DataSource(), nullptr);
}

// Every DataAccess test runs once per driver, named by DriverTestName.
INSTANTIATE_TEST_SUITE_P(Drivers, DataAccess, ::testing::ValuesIn(kel::test::DriversUnderTest()),
                         kel::test::DriverTestName);

// --- What only a file database has ----------------------------------------------------------

TEST(SQLiteFiles, AMissingFileIsAnErrorAndIsNotCreated) {
  // Opening must fail and leave no file at the path.
  const std::string path = (std::filesystem::temp_directory_path() / "kel_no_such.db").string();
  std::filesystem::remove(path);
  TTable t(nullptr);
  t.SetDatabaseName(path);
  t.SetTableName("users");
  EXPECT_THROW(t.Open(), EDatabaseError);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SQLiteFiles, ALockedFileReportsTheLockAndWritesNothing) {
  TestDatabase db("sqlite");
  db.CreateUsers();
  db.AddUsers({{"alice", "a"}});
  TTable t(nullptr);
  t.SetDatabaseName(db.Name);
  t.SetTableName("users");
  t.SetIndexFieldNames("name");
  t.Open();
  ASSERT_TRUE(t.FindKey({"alice"}));
  {
    // Another program holds the write lock.
    auto other = ConnectDatabase(db.Name);
    // BEGIN IMMEDIATE takes the write lock on the second connection, so Post must fail with a
    // message containing 'locked'; after the rollback a fresh read shows notes still null.
    other->ExecSQL("BEGIN IMMEDIATE");
    t.Edit();
    t.FieldByName("notes")->SetAsString("changed");
    try {
      t.Post();
      FAIL() << "posted under a lock";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find("locked"), std::string::npos) << e.what();
    }
    t.Cancel();
    other->ExecSQL("ROLLBACK");
  }
  TTable again(nullptr);
  again.SetDatabaseName(db.Name);
  again.SetTableName("users");
  again.Open();
  EXPECT_TRUE(again.FieldByName("notes")->IsNull());
}

TEST(SQLiteFiles, AReadOnlyFileIsReadButNotWritten) {
  TestDatabase db("sqlite");
  db.CreateUsers();
  db.AddUsers({{"alice", "a"}});
  TTable t(nullptr);
  // A SQLite URI with mode=ro: reading and a case-insensitive FindKey work, Post fails.
  t.SetDatabaseName("file:" + db.Path + "?mode=ro");
  t.SetTableName("users");
  t.SetIndexFieldNames("name");
  t.Open();
  EXPECT_TRUE(t.FindKey({"ALICE"}));
  t.Edit();
  t.FieldByName("notes")->SetAsString("changed");
  EXPECT_THROW(t.Post(), EDatabaseError);
}

TEST(SQLiteFiles, AColumnNamedRowidIsNotTheRowId) {
  // The column hides the name rowid: writing through it would reach every row with that value.
  TestDatabase db("sqlite");
  // Both rows hold 'x' in the column named rowid, so only v = '1' of the first row may change.
  db.Exec("CREATE TABLE t (rowid TEXT, v TEXT); INSERT INTO t VALUES ('x', '1'), ('x', '2')");
  TTable t(nullptr);
  t.SetDatabaseName(db.Name);
  t.SetTableName("t");
  t.Open();
  EXPECT_EQ(t.FieldByName("v")->AsString(), "1");
  t.Edit();
  t.FieldByName("v")->SetAsString("changed");
  t.Post();
  TTable again(nullptr);
  again.SetDatabaseName(db.Name);
  again.SetTableName("t");
  again.Open();
  std::vector<std::string> values;
  for (; !again.Eof(); again.Next()) values.push_back(again.FieldByName("v")->AsString());
  EXPECT_EQ(values, (std::vector<std::string>{"changed", "2"}));
}

TEST(SQLiteFiles, NumbersInColumnsWithoutADeclaredTypeAndLongRealsAreBrowsedWhole) {
  // Read back as text, such a value would compare after every number on the next page: the
  // browse would stop at the first page's end (or repeat rows of reals that differ past 15 digits).
  TestDatabase db("sqlite");
  const int count = 2 * static_cast<int>(TTable::PageSize) + 7;
  std::string insert = "INSERT INTO t (code, amount) VALUES ";
  for (int i = 0; i < count; ++i)
    insert += std::string(i ? ", " : "") + "(" + std::to_string(count - i) + ", 1 + " + std::to_string(i) + "e-15)";
  db.Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, code, amount REAL)");
  db.Exec("CREATE INDEX t_code ON t (code)");
  db.Exec("CREATE INDEX t_amount ON t (amount)");
  db.Exec(insert);
  for (const char* index : {"code", "amount"}) {
    SCOPED_TRACE(index);
    TTable t(nullptr);
    t.SetDatabaseName(db.Name);
    t.SetTableName("t");
    t.SetIndexFieldNames(index);
    t.Open();
    std::vector<std::string> ids;
    // The guard allows twice count rows, so a browse that repeats rows still ends and fails the
    // checks below.
    for (int guard = 0; !t.Eof() && guard <= 2 * count; t.Next(), ++guard)
      ids.push_back(t.FieldByName("id")->AsString());
    EXPECT_EQ(ids.size(), static_cast<size_t>(count));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "no row twice";
  }
}
