// The database login against a table of 1,000,000 users, side by side with the raw prepared,
// indexed lookup that the same library offers (sqlite3, libpq), and opening that table against
// opening a table of 10 rows (time, and the resident memory the open table holds).
//
// SQLite always; PostgreSQL when KEL_TEST_POSTGRES names a server, for instance:
//   tests/with_postgres.sh build/bench/dblogin_bench
// The SQLite files are made once in the temporary folder and kept for the next run.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "KELDialogs.h"
#include "data/Drivers.h"
#include "host/data/DBTables.h"
#include "platforms/Select.h"

using namespace kel;
namespace fs = std::filesystem;

namespace {

// Rows in the big table, and also the range NextUser draws from, so every id it returns exists in
// the 1,000,000-row tables.
constexpr int kUsers = 1000000;

// Pads to seven digits exactly as printf('user%07d', i) and lpad(i::text, 7, '0') do when the
// tables are filled, so 42 gives "user0000042" in the program and in the rows.
std::string UserName(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "user%07d", i);
  return buf;
}
// Same padding as UserName: 42 gives "pw0000042", the password stored in row 42.
std::string PasswordOf(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "pw%07d", i);
  return buf;
}

// Names looked up, the same sequence for every benchmark.
int NextUser() {
  // One static engine serves every benchmark in the process, and the fixed seed makes each run
  // draw the same ids; rng() % kUsers + 1 lies in 1..1000000.
  static std::mt19937 rng(42);
  return static_cast<int>(rng() % kUsers) + 1;
}

std::string SqliteFile(int rows) {
  // The row count is in the name, so the 10-row and 1,000,000-row tables are separate files, and
  // they stay in the temporary folder between runs.
  const fs::path file = fs::temp_directory_path() / ("kel_bench_users_" + std::to_string(rows) + ".db");
  // Any file already there is taken as finished; its contents are not checked.
  if (fs::exists(file)) return file.string();
  // The table is built under a ".part" name and renamed only when done, so a run cut short never
  // leaves a file that the exists check above would accept.
  const fs::path partial = file.string() + ".part";
  fs::remove(partial);
  // mode=rwc creates the file; the recursive CTE counts 1..rows, and the NOCASE unique index on
  // name is what the raw lookup's COLLATE NOCASE comparison can use.
  ConnectDatabase("file:" + partial.string() + "?mode=rwc")
      ->ExecSQL(
          "CREATE TABLE users (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, password VARCHAR(200));"
          "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " +
          std::to_string(rows) +
          ") INSERT INTO users (name, password) SELECT printf('user%07d', i), printf('pw%07d', i) FROM c;"
          "CREATE UNIQUE INDEX users_name ON users (name COLLATE NOCASE);");
  // The connection is a temporary that ends at the semicolon above, before the file is renamed.
  fs::rename(partial, file);
  return file.string();
}

// The PostgreSQL tables, made once per run in a schema of their own.
std::string PostgresName() {
  // The lambda runs once per process, on first call; an empty result means no server, and every
  // Postgres benchmark checks for it and skips.
  static std::string name = [] {
    const char* server = std::getenv("KEL_TEST_POSTGRES");
    if (!server || !*server) return std::string();
    auto c = ConnectDatabase(server);
    // The schema is dropped and made again each run; the nondeterministic ICU collation at level 2
    // compares without case, like NOCASE in SQLite.
    c->ExecSQL(
        "DROP SCHEMA IF EXISTS kel_bench CASCADE; CREATE SCHEMA kel_bench;"
        "CREATE COLLATION kel_bench.ci (provider = icu, locale = 'und-u-ks-level2', deterministic = false);");
    for (int rows : {kUsers, 10}) {
      const std::string t = "kel_bench.users_" + std::to_string(rows);
      // The names and passwords come out as in UserName and PasswordOf; ANALYZE gives the planner
      // statistics for the new rows before any lookup.
      c->ExecSQL("CREATE TABLE " + t + " (id SERIAL PRIMARY KEY, name VARCHAR(40) NOT NULL, password VARCHAR(200));" +
                 "INSERT INTO " + t + " (name, password) SELECT 'user' || lpad(i::text, 7, '0'), 'pw' || " +
                 "lpad(i::text, 7, '0') FROM generate_series(1, " + std::to_string(rows) + ") i;" +
                 "CREATE UNIQUE INDEX ON " + t + " (name COLLATE kel_bench.ci); ANALYZE " + t + ";");
    }
    // The libpq options set search_path to kel_bench, so the table name "users_1000000" works
    // unqualified in the dialog.
    return std::string(server) + " options='-c search_path=kel_bench'";
  }();
  return name;
}

// The second statm field is resident pages, turned into KiB at 4 KiB a page; if the file cannot be
// read the result is 0.
long ResidentKiB() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * 4;
}

// The login dialog with its window built, as VerifyLogin sees it while Execute runs.
struct Login {
  // Declared first, so it exists when the next three initializers pass its address.
  TComponent owner{nullptr};
  TTable* table = new TTable(&owner);
  TDataSource* source = new TDataSource(&owner);
  TKELDBPasswordDlg* dlg = new TKELDBPasswordDlg(&owner);
  std::unique_ptr<TPasswordForm> form = std::make_unique<TPasswordForm>(nullptr);
  bool failed = false;

  // Wires table to source to dialog; "name" and "password" are the column names both table
  // builders create.
  Login(const std::string& database, const std::string& tableName) {
    table->SetDatabaseName(database);
    table->SetTableName(tableName);
    source->SetDataSet(table);
    dlg->SetDataSource(source);
    dlg->SetDataUserName("name");
    dlg->SetDataPassword("password");
    form->SetupForm();
    // Publishes the built form through DBPassform, where the dialog finds it.
    DBPassform = form.get();
    // The handler captures this, so the destructor must remove it.
    Application->SetOnException([this](TObject*, const std::exception&) { failed = true; });
  }
  // Clears the global pointer and the handler so neither refers to this object once it is gone.
  ~Login() {
    DBPassform = nullptr;
    Application->SetOnException(nullptr);
  }
  // Fills both edits with a matching pair, so a false result means the login path rejected a right
  // password.
  bool Verify(int user) {
    form->UserEdit->SetText(UserName(user));
    form->PassEdit->SetText(PasswordOf(user));
    return dlg->VerifyLogin();
  }
};

void VerifyLoginOn(benchmark::State& state, const std::string& database, const std::string& table) {
  // Built once outside the loop, so only Verify calls are timed.
  Login login(database, table);
  for (auto _ : state)
    if (!login.Verify(NextUser())) state.SkipWithError("a right login failed");
}

void BM_VerifyLogin_SQLite(benchmark::State& state) { VerifyLoginOn(state, SqliteFile(kUsers), "users"); }

void BM_RawLookup_SQLite(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(SqliteFile(kUsers).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  // Prepared once and only rebound inside the loop, the cheapest lookup the library gives, for
  // comparison with the dialog.
  sqlite3_prepare_v2(db, "SELECT password FROM users WHERE name = ?1 COLLATE NOCASE", -1, &stmt, nullptr);
  for (auto _ : state) {
    const int user = NextUser();
    const std::string name = UserName(user);
    // SQLITE_TRANSIENT makes SQLite take its own copy of name, which is destroyed at the end of
    // the iteration.
    sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_ROW ||
        std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) != PasswordOf(user))
      state.SkipWithError("lookup failed");
    // Reset is needed before the same statement can be bound and stepped again.
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

void BM_VerifyLogin_Postgres(benchmark::State& state) {
  if (PostgresName().empty()) return state.SkipWithError("no server (KEL_TEST_POSTGRES)");
  VerifyLoginOn(state, PostgresName(), "users_" + std::to_string(kUsers));
}

void BM_RawLookup_Postgres(benchmark::State& state) {
  if (PostgresName().empty()) return state.SkipWithError("no server (KEL_TEST_POSTGRES)");
  PGconn* c = PQconnectdb(PostgresName().c_str());
  // The statement named "lookup" lives on the connection, so its PGresult is cleared at once; the
  // collation is on the column side so the index on (name COLLATE kel_bench.ci) can serve it.
  PQclear(PQprepare(
      c, "lookup",
      ("SELECT password FROM kel_bench.users_" + std::to_string(kUsers) + " WHERE name COLLATE kel_bench.ci = $1")
          .c_str(),
      1, nullptr));
  for (auto _ : state) {
    const int user = NextUser();
    const std::string name = UserName(user);
    const char* values[] = {name.c_str()};
    // Null lengths and formats mean the parameter is sent as text and the result comes back as
    // text.
    PGresult* r = PQexecPrepared(c, "lookup", 1, values, nullptr, nullptr, 0);
    if (PQntuples(r) != 1 || PasswordOf(user) != PQgetvalue(r, 0, 0)) state.SkipWithError("lookup failed");
    PQclear(r);
  }
  PQfinish(c);
}

// Open (connect, read the table's layout, the first page) and Close, and what an open table
// holds in memory.
void OpenOn(benchmark::State& state, const std::string& database, const std::string& table) {
  TTable t(nullptr);
  t.SetDatabaseName(database);
  t.SetTableName(table);
  t.SetIndexFieldNames("name");
  long held = 0;
  for (auto _ : state) {
    const long before = ResidentKiB();
    // held is overwritten each iteration, so the counter reports the last Open only.
    t.Open();
    held = ResidentKiB() - before;
    // Reading a field after Open keeps that work from being optimized away.
    benchmark::DoNotOptimize(t.FieldByName("name"));
    t.Close();
  }
  state.counters["held_KiB"] = static_cast<double>(held);
}

void BM_Open_SQLite_1M(benchmark::State& state) { OpenOn(state, SqliteFile(kUsers), "users"); }
void BM_Open_SQLite_10(benchmark::State& state) { OpenOn(state, SqliteFile(10), "users"); }
void BM_Open_Postgres_1M(benchmark::State& state) {
  if (PostgresName().empty()) return state.SkipWithError("no server (KEL_TEST_POSTGRES)");
  OpenOn(state, PostgresName(), "users_" + std::to_string(kUsers));
}
void BM_Open_Postgres_10(benchmark::State& state) {
  if (PostgresName().empty()) return state.SkipWithError("no server (KEL_TEST_POSTGRES)");
  OpenOn(state, PostgresName(), "users_10");
}

}  // namespace

// Registration order is run order: each raw lookup runs just before the dialog login on the same
// table.
BENCHMARK(BM_RawLookup_SQLite);
BENCHMARK(BM_VerifyLogin_SQLite);
BENCHMARK(BM_RawLookup_Postgres);
BENCHMARK(BM_VerifyLogin_Postgres);
BENCHMARK(BM_Open_SQLite_10);
BENCHMARK(BM_Open_SQLite_1M);
BENCHMARK(BM_Open_Postgres_10);
BENCHMARK(BM_Open_Postgres_1M);

int main(int argc, char** argv) {
  platforms::Install("headless");
  // Drivers are installed before any benchmark runs, since SqliteFile and PostgresName connect
  // only from inside benchmarks.
  data::InstallDrivers();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  InstallPlatform(nullptr);
  return 0;
}
