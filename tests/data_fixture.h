// Test databases on every driver under test: SQLite always, PostgreSQL when a server is given in
// KEL_TEST_POSTGRES (a connection string; tests/with_postgres.sh starts a throw-away one).
// Each database is fresh: a new file, or a new schema that is dropped afterwards.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/data/DBTables.h"

namespace kel::test {

inline std::vector<std::string> DriversUnderTest() {
  std::vector<std::string> drivers{"sqlite"};
  if (const char* pg = std::getenv("KEL_TEST_POSTGRES"); pg && *pg) drivers.push_back("postgres");
  return drivers;
}

inline std::string DriverTestName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

class TestDatabase {
 public:
  explicit TestDatabase(std::string driver) : Driver(std::move(driver)) {
    static std::atomic<int> counter{0};
    const std::string unique = std::to_string(getpid()) + "_" + std::to_string(counter++);
    if (Driver == "sqlite") {
      Dir = std::filesystem::temp_directory_path() / ("kel_db_" + unique);
      std::filesystem::create_directories(Dir);
      Path = (Dir / "test.db").string();
      // "mode=rwc" creates the file; the driver itself never does.
      ConnectDatabase("file:" + Path + "?mode=rwc")->ExecSQL("PRAGMA journal_mode = WAL");
      Name = Path;
    } else {
      Schema = "kel_" + unique;
      Server = std::getenv("KEL_TEST_POSTGRES");
      ConnectDatabase(Server)->ExecSQL("CREATE SCHEMA " + Schema);
      Name = Server + " options='-c search_path=" + Schema + "'";
    }
  }
  ~TestDatabase() {
    try {
      if (Driver == "sqlite")
        std::filesystem::remove_all(Dir);
      else
        ConnectDatabase(Server)->ExecSQL("DROP SCHEMA " + Schema + " CASCADE");
    } catch (...) {
    }
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  bool Postgres() const { return Driver == "postgres"; }
  void Exec(const std::string& sql) const { ConnectDatabase(Name)->ExecSQL(sql); }

  // users: id (primary key), name (unique index, case-insensitive unless asked otherwise),
  // password, notes (a memo) and photo (binary).
  void CreateUsers(bool caseInsensitive = true) const {
    if (Postgres()) {
      Exec(
          "CREATE COLLATION IF NOT EXISTS ci (provider = icu, locale = 'und-u-ks-level2', deterministic = false);"
          "CREATE TABLE users (id SERIAL PRIMARY KEY, name VARCHAR(40) NOT NULL, password VARCHAR(200),"
          " notes TEXT, photo BYTEA, grp INTEGER);"
          "CREATE INDEX users_grp ON users (grp);");
      Exec(std::string("CREATE UNIQUE INDEX users_name ON users (name") + (caseInsensitive ? " COLLATE ci" : "") + ")");
    } else {
      Exec(
          "CREATE TABLE users (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, password VARCHAR(200),"
          " notes TEXT, photo BLOB, grp INTEGER);"
          "CREATE INDEX users_grp ON users (grp);");
      Exec(std::string("CREATE UNIQUE INDEX users_name ON users (name") + (caseInsensitive ? " COLLATE NOCASE" : "") +
           ")");
    }
  }

  // Adds rows through a table of our own, the way an application would.
  struct User {
    std::string Name, Password, Notes = {};
    std::optional<int> Group = {};
  };
  void AddUsers(const std::vector<User>& users) const {
    TTable t(nullptr);
    t.SetDatabaseName(Name);
    t.SetTableName("users");
    t.Open();
    for (const User& u : users) {
      t.Insert();
      t.FieldByName("name")->SetAsString(u.Name);
      t.FieldByName("password")->SetAsString(u.Password);
      if (!u.Notes.empty()) t.FieldByName("notes")->SetAsString(u.Notes);
      if (u.Group) t.FieldByName("grp")->SetAsInteger(*u.Group);
      t.Post();
    }
  }

  std::string Driver, Name, Path, Schema, Server;
  std::filesystem::path Dir;
};

}  // namespace kel::test
