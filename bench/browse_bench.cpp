// Opening a folder with 100,000 subfolders in the folder browser's tree: the first entries read
// from the directory, the whole sorted list, and the expanded tree node with all its children.
// Aims: first entries within 100 ms, the whole sorted list within 1 s.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/system/ShellFolders.h"
#include "platforms/Select.h"

namespace {

constexpr int FolderCount = 100000;

// Made once per run, removed at exit.
struct TBigFolder {
  std::string Path;
  TBigFolder() {
    const char* tmp = std::getenv("TMPDIR");
    Path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kel-browse-bench-XXXXXX";
    if (!mkdtemp(Path.data())) std::abort();
    char name[32];
    for (int i = 0; i < FolderCount; ++i) {
      // Not in sorted order on disk, and of mixed case, so the sort has work to do.
      std::snprintf(name, sizeof name, "/%c%07d", (i % 3) ? 'd' : 'D', (i * 7919) % FolderCount);
      if (mkdir((Path + name).c_str(), 0755) != 0) std::abort();
    }
  }
  ~TBigFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
};

const std::string& BigFolder() {
  static const TBigFolder folder;
  return folder.Path;
}

void BM_FirstEntries(benchmark::State& state) {
  const std::string& folder = BigFolder();
  for (auto _ : state) {
    std::vector<std::string> names;
    kel::TFolderReader reader(folder, false);
    reader.Read(names, static_cast<size_t>(state.range(0)));
    benchmark::DoNotOptimize(names.data());
  }
}
BENCHMARK(BM_FirstEntries)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_WholeSortedList(benchmark::State& state) {
  const std::string& folder = BigFolder();
  for (auto _ : state) {
    auto names = kel::ListFolders(folder, false);
    if (names.size() != FolderCount) state.SkipWithError("wrong number of folders");
    benchmark::DoNotOptimize(names.data());
  }
}
BENCHMARK(BM_WholeSortedList)->Unit(benchmark::kMillisecond);

// What the browse dialog does when the folder is opened: list, sort and add a node for each.
void BM_ExpandTreeNode(benchmark::State& state) {
  const std::string& folder = BigFolder();
  for (auto _ : state) {
    kel::TFolderTreeView tree(nullptr);
    tree.SetRoot(folder);
    if (tree.TopItem(0)->Count() != FolderCount) state.SkipWithError("wrong number of nodes");
    benchmark::DoNotOptimize(tree.TopItem(0));
  }
}
BENCHMARK(BM_ExpandTreeNode)->Unit(benchmark::kMillisecond);

// Selecting the last folder by path in the expanded tree (the scripted user's "select").
void BM_SelectByPath(benchmark::State& state) {
  const std::string& folder = BigFolder();
  kel::TFolderTreeView tree(nullptr);
  tree.SetRoot(folder);
  kel::TTreeNode* top = tree.TopItem(0);
  const std::string last = folder + "/" + top->Item(top->Count() - 1)->Text();
  for (auto _ : state) {
    if (!tree.SelectItem(last)) state.SkipWithError("not found");
    tree.SetSelected(nullptr);
  }
}
BENCHMARK(BM_SelectByPath)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  kel::platforms::Install("headless");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
