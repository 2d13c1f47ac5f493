// Reading, writing and freeing a form file with many child objects. Every per-child step (name
// lookup, insertion into the owner, notifications, freeing) must take constant time, so the
// whole read grows linearly. Aim: 100,000 children well under a second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "host/data/DBTables.h"
#include "host/formfiles/FormFiles.h"
#include "platforms/Select.h"

namespace {

std::string FormWithChildren(int count) {
  std::string text = "object Root: TComponent\n";
  for (int i = 0; i < count; ++i) text += "  object Child" + std::to_string(i) + ": TComponent\n    Tag = 1\n  end\n";
  return text + "end\n";
}

void BM_ReadChildren(benchmark::State& state) {
  kel::RegisterClass(kel::TComponent::StaticClass());
  const std::string text = FormWithChildren(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<kel::TComponent> root(kel::ReadComponent(text, nullptr));
    benchmark::DoNotOptimize(root.get());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadChildren)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_WriteChildren(benchmark::State& state) {
  kel::RegisterClass(kel::TComponent::StaticClass());
  std::unique_ptr<kel::TComponent> root(
      kel::ReadComponent(FormWithChildren(static_cast<int>(state.range(0))), nullptr));
  for (auto _ : state) benchmark::DoNotOptimize(kel::WriteComponent(*root));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteChildren)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// Many components referring to one: every data source asks the table for a free notification,
// and each of them leaves the table's list again when freed. Reading and freeing must stay linear.
std::string FormWithReferences(int count) {
  std::string text = "object Root: TComponent\n  object Table1: TTable\n  end\n";
  for (int i = 0; i < count; ++i)
    text += "  object Source" + std::to_string(i) + ": TDataSource\n    DataSet = Table1\n  end\n";
  return text + "end\n";
}

void BM_ReadReferencesToOne(benchmark::State& state) {
  kel::RegisterClass(kel::TComponent::StaticClass());
  kel::RegisterClass(kel::TTable::StaticClass());
  kel::RegisterClass(kel::TDataSource::StaticClass());
  const std::string text = FormWithReferences(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<kel::TComponent> root(kel::ReadComponent(text, nullptr));
    benchmark::DoNotOptimize(root.get());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadReferencesToOne)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

int main(int argc, char** argv) {
  kel::platforms::Install("headless");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  kel::InstallPlatform(nullptr);
  return 0;
}
