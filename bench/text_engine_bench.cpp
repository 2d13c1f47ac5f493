// The text engine's edits, search and undo on large files:
//   - scattered edits in a 50 MB file of one million lines (three lines down, then a character
//     typed, as a person moving through the file would), 16,000 and 64,000 of them;
//   - finding a string that is nowhere in a 1 GiB file, with and without case;
//   - replacing all of 100,000 matches in the 50 MB file, and undoing that.
//   build/bench/text_engine_bench [--benchmark_filter=...]   (needs about 1.1 GiB in /tmp)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/huge_file.h"
#include "host/text/TextBuffer.h"

using namespace kel;
namespace fs = std::filesystem;

namespace {

// One million lines of 49 bytes and a line break (50 MB); every tenth line holds "needle".
const std::string& LinesFile() {
  static const std::string path = [] {
    const std::string p = (bench::ScratchFolder() / "lines.txt").string();
    std::ofstream out(p, std::ios::binary);
    for (int i = 0; i < 1000000; ++i) {
      std::string line = std::to_string(i) + (i % 10 == 0 ? " needle " : " haystack ");
      line.resize(49, 'x');
      out << line << '\n';
    }
    return p;
  }();
  return path;
}

// Down three lines keeping the column, then a character typed there: what the editor asks of
// the engine for `key Down` three times and `type "x"`.
void BM_ScatteredEdits(benchmark::State& state) {
  const auto edits = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TTextBuffer b;
    b.LoadFromFile(LinesFile());
    state.ResumeTiming();
    uint64_t caret = 0;
    for (int i = 0; i < edits; ++i) {
      const uint64_t line = b.LineOf(caret), column = caret - b.LineStart(line);
      const uint64_t to = std::min(line + 3, b.LineCount() - 1);
      const uint64_t start = b.LineStart(to);
      caret = start + std::min(column, b.LineEnd(to) - start);
      b.Replace(caret, 0, "x", TTextBuffer::TEditKind::Typing);
      b.CloseStep();
      ++caret;
      if (to == b.LineCount() - 1) caret = 0;
    }
    benchmark::DoNotOptimize(b.Size());
    state.counters["pieces"] = static_cast<double>(b.PieceCount());
  }
}
BENCHMARK(BM_ScatteredEdits)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FindAbsentIn1GiB(benchmark::State& state) {
  TTextBuffer b;
  b.LoadFromFile(bench::HugeFile());
  const TTextBuffer::TSearch how{state.range(0) != 0, false};
  for (auto _ : state) {
    uint64_t at = 0;
    benchmark::DoNotOptimize(b.Find("absent string", 0, true, how, at));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.Size()));
  state.SetLabel(how.MatchCase ? "match case" : "any case");
}
BENCHMARK(BM_FindAbsentIn1GiB)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ReplaceAll100000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TTextBuffer b;
    b.LoadFromFile(LinesFile());
    state.ResumeTiming();
    const uint64_t n = b.ReplaceAll("needle", "pin", {state.range(0) != 2, true});
    if (n != 100000) state.SkipWithError("not 100,000 matches");
    if (state.range(0) == 1) b.Undo();
    benchmark::DoNotOptimize(b.Size());
    state.counters["pieces"] = static_cast<double>(b.PieceCount());
  }
  state.SetLabel(state.range(0) == 1   ? "replace all, then undo"
                 : state.range(0) == 2 ? "replace all, any case"
                                       : "replace all");
}
BENCHMARK(BM_ReplaceAll100000)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(bench::ScratchFolder());  // the files made for the run
  return 0;
}
