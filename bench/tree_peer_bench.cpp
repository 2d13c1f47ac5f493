// Opening a tree node with 100,000 children on the Qt platform, as a person does it: a click on
// the expand button (the model lists the children then), a click on a row, and the window
// painted again. Once over nodes the model makes itself, once over a real folder with 100,000
// subfolders in the folder browser's tree. Runs on Qt's offscreen platform without a display.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "host/controls/ComCtrls.h"
#include "host/controls/Forms.h"
#include "host/system/ShellFolders.h"
#include "platforms/Select.h"

namespace {

constexpr int ChildCount = 100000;

std::string ChildName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "n%06d", i);
  return name;
}

struct TTreeWindow {
  std::unique_ptr<kel::TForm> Form{new kel::TForm(nullptr)};
  kel::TTreeView* Tree = nullptr;
  template <class T>
  T* Make() {
    auto* t = new T(Form.get());
    t->SetName("Tree");
    t->SetParent(Form.get());
    t->SetBounds(8, 8, 320, 400);
    Tree = t;
    return t;
  }
  TTreeWindow() { Form->SetBounds(100, 100, 360, 460); }
  void Show() {
    Form->Show();
    kel::CurrentPlatform().Settle();
  }
};

// Selecting the first and the last of the children: the node opens by its expand button, the
// row is scrolled to and clicked.
void BM_QtOpenNodeWithManyChildren(benchmark::State& state) {
  TTreeWindow w;
  kel::TTreeView* tree = w.Make<kel::TTreeView>();
  tree->SetOnExpanding([tree](kel::TObject*, kel::TTreeNode* node, bool&) {
    if (node->Count() > 0) return;
    tree->BeginUpdate();
    for (int i = 0; i < ChildCount; ++i) tree->AddChild(node, ChildName(i));
    tree->EndUpdate();
  });
  kel::TTreeNode* top = tree->AddChild(nullptr, "top");
  top->SetHasChildren(true);
  w.Show();
  const std::string path = "top/" + ChildName(state.range(0) ? ChildCount - 1 : 0);
  for (auto _ : state) {
    kel::CurrentPlatform().UserSelect(*tree, path);
    kel::CurrentPlatform().Settle();
    if (!tree->Selected() || tree->Selected()->TextPath() != path) state.SkipWithError("not selected");
    state.PauseTiming();
    tree->SetSelected(nullptr);
    top->Collapse();
    top->DeleteChildren();
    kel::CurrentPlatform().Settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_QtOpenNodeWithManyChildren)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

struct TBigFolder {
  std::string Path, Big;
  TBigFolder() {
    const char* tmp = std::getenv("TMPDIR");
    Path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kel-tree-bench-XXXXXX";
    if (!mkdtemp(Path.data())) std::abort();
    Big = Path + "/big";
    if (mkdir(Big.c_str(), 0755) != 0) std::abort();
    for (int i = 0; i < ChildCount; ++i)
      if (mkdir((Big + "/" + ChildName((i * 7919) % ChildCount)).c_str(), 0755) != 0) std::abort();
  }
  ~TBigFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
};

// The folder browser's tree over a real folder of 100,000 subfolders: read, sorted, shown.
void BM_QtOpenFolderWithManySubfolders(benchmark::State& state) {
  static const TBigFolder folder;
  const std::string path = folder.Big + "/" + ChildName(ChildCount - 1);
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<TTreeWindow>();
    auto* tree = w->Make<kel::TFolderTreeView>();
    tree->SetRoot(folder.Path);
    w->Show();
    state.ResumeTiming();
    kel::CurrentPlatform().UserSelect(*tree, path);
    kel::CurrentPlatform().Settle();
    state.PauseTiming();
    if (!tree->Selected() || dynamic_cast<kel::TFolderNode*>(tree->Selected())->Id != path)
      state.SkipWithError("not selected");
    w.reset();
    kel::CurrentPlatform().Settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_QtOpenFolderWithManySubfolders)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (kel::platforms::Available().find("qt") == std::string::npos) {
    std::fprintf(stderr, "tree_peer_bench: this build has no Qt platform\n");
    return 0;
  }
  if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  kel::platforms::Install("qt");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kel::InstallPlatform(nullptr);
  return 0;
}
