// The text engine on a 1 GiB file: opening it (time and the memory it costs), a keystroke at
// its very end applied and painted by the Qt editor (offscreen), and saving it, beside `cp`
// of the same file (with and without `sync`, since a save here is flushed to disk).
//   build/bench/huge_text_bench [--benchmark_filter=...]   (needs about 3 GiB in /tmp)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/huge_file.h"
#include "host/controls/RichEdit.h"
#include "platforms/Select.h"
#include "platforms/qt/QtInspect.h"
#include "platforms/qt/QtInternal.h"
#include "platforms/qt/QtPlatform.h"

using namespace kel;
namespace fs = std::filesystem;

namespace {

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void BM_Open1GiB(benchmark::State& state) {
  const std::string& file = bench::HugeFile();
  long grown = 0;
  uint64_t lines = 0;
  for (auto _ : state) {
    const long before = ResidentKiB();
    TTextBuffer b;
    b.LoadFromFile(file);
    grown = ResidentKiB() - before;
    lines = b.LineCount();
  }
  state.counters["resident_MiB"] = static_cast<double>(grown) / 1024;
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_Open1GiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeystrokeAtEndPainted(benchmark::State& state) {
  const std::string& file = bench::HugeFile();
  TForm form(nullptr);
  form.SetBounds(0, 0, 800, 600);
  auto* editor = new TRichEdit(&form);
  editor->SetParent(&form);
  editor->SetAlign(alClient);
  editor->Lines()->LoadFromFile(file);
  form.Show();
  editor->SetFocus();
  editor->MoveCaret(TCaretMove::TextEnd, false);
  GrabQtPeer(*editor);
  qt::QtPeer* peer = qt::PeerOf(*editor);
  for (auto _ : state) {
    editor->SetSelText("k");
    peer->CatchUp();                                   // scroll bars and the caret's place
    benchmark::DoNotOptimize(peer->Widget()->grab());  // lays out and paints the page in view
  }
  const std::string shown = InspectQtPeer(*editor).Text;
  if (shown.find("\nk") == std::string::npos)
    state.SkipWithError(
        ("the typed text is not shown: " + shown.substr(shown.size() > 300 ? shown.size() - 300 : 0)).c_str());
  form.Hide();
}
BENCHMARK(BM_KeystrokeAtEndPainted)->Unit(benchmark::kMillisecond);

void BM_Save1GiB(benchmark::State& state) {
  TTextBuffer b;
  b.LoadFromFile(bench::HugeFile());
  b.Insert(b.Size(), "one more line\n");
  const std::string out = (bench::ScratchFolder() / "saved.txt").string();
  for (auto _ : state) b.SaveToFile(out);
}
BENCHMARK(BM_Save1GiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void Shell(benchmark::State& state, const std::string& command) {
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

void BM_Cp1GiB(benchmark::State& state) {
  Shell(state, "cp " + bench::HugeFile() + " " + (bench::ScratchFolder() / "copy.txt").string());
}
BENCHMARK(BM_Cp1GiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CpAndSync1GiB(benchmark::State& state) {
  const std::string copy = (bench::ScratchFolder() / "copy.txt").string();
  Shell(state, "cp " + bench::HugeFile() + " " + copy + " && sync " + copy);
}
BENCHMARK(BM_CpAndSync1GiB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("KEL_SILENT", "1", 0);
  platforms::Install("qt");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  InstallPlatform(nullptr);
  fs::remove_all(bench::ScratchFolder());
  return 0;
}
