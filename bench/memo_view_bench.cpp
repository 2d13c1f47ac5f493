// Peak memory of the database memo viewer on a memo of 50 MB (one million lines): the table opened,
// the viewer shown, and closed at once (view) or after a character typed at the end (edit: the
// record is posted). Prints the process's peak resident memory above what it held before the table
// opened, and that peak over the memo's size. One measurement per run, since the peak is the
// process's:
//   build/bench/memo_view_bench [headless|qt] [view|edit]
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "KELDialogs.h"
#include "data/Drivers.h"
#include "host/data/DBDriver.h"
#include "host/data/DBTables.h"
#include "host/scripting/ScriptedUser.h"
#include "platforms/Select.h"

using namespace kel;
namespace fs = std::filesystem;

namespace {

long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word)
    if (word == key) {
      long kib = 0;
      status >> kib;
      return kib;
    }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string platform = argc > 1 ? argv[1] : "headless";
  const bool edit = argc > 2 && std::string(argv[2]) == "edit";
  platforms::Install(platform);
  RegisterKELClasses();
  data::InstallDrivers();

  std::string tmpl = (fs::temp_directory_path() / "kel-memo-XXXXXX").string();
  const fs::path dir = ::mkdtemp(tmpl.data());
  const std::string path = (dir / "memo.db").string();
  std::string memo;
  {
    std::string line;
    for (int i = 0; i < 1000000; ++i) {
      line = "line " + std::to_string(i) + " of the memo";
      line.resize(48, '.');
      memo += line + "\r\n";
    }
    auto db = ConnectDatabase("file:" + path + "?mode=rwc");
    db->ExecSQL("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
    db->ExecSQL("INSERT INTO notes VALUES (1, '" + memo + "')");
  }
  const size_t size = memo.size();
  std::string().swap(memo);
  const long before = StatusKiB("VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here

  {
    TTable table(nullptr);
    table.SetDatabaseName(path);
    table.SetTableName("notes");
    table.Open();
    std::fprintf(stderr, "opened: peak %ld KiB, now %ld KiB above the start\n", StatusKiB("VmHWM:") - before,
                 StatusKiB("VmRSS:") - before);
    TDataSource source(nullptr);
    source.SetDataSet(&table);
    TKELDBMemoView view(nullptr);
    view.SetDataSource(&source);
    view.SetDataField("body");
    TScript script;
    if (edit) script.Type("FDBMemo", "x");
    script.Close();
    TScriptedUser user(script);
    view.Execute();
    user.Finish();
  }
  const long peak = StatusKiB("VmHWM:");
  if (edit) {
    TTable check(nullptr);
    check.SetDatabaseName(path);
    check.SetTableName("notes");
    check.Open();
    if (check.FieldByName("body")->AsString().size() != size + 1) std::fprintf(stderr, "the memo was not posted\n");
  }
  fs::remove_all(dir);
  const double mb = static_cast<double>(size) / 1e6, grown = static_cast<double>(peak - before) * 1024 / 1e6;
  std::printf("%s %s: memo %.1f MB, peak %.1f MB above the start, %.2f times the memo\n", platform.c_str(),
              edit ? "edit" : "view", mb, grown, grown / mb);
  benchmark::DoNotOptimize(grown);
  return 0;
}
