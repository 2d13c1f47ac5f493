// Typing into an edit costs the same for every key, however long the text already is: a script
// `type` step of N characters into the password dialog's edit, for N up to one million (aim: one
// million characters well under a second), with the password compared at the end.
#include <benchmark/benchmark.h>

#include <string>

#include "KELDialogs.h"
#include "host/scripting/ScriptedUser.h"
#include "platforms/Select.h"

using namespace kel;

namespace {

void BM_TypeIntoPasswordEdit(benchmark::State& state) {
  // N characters of one to three bytes (paä€ again and again), as a person's password may have.
  std::string text;
  for (int64_t i = 0; i < state.range(0) / 4; ++i) text += "pa\xC3\xA4\xE2\x82\xAC";
  TKELPasswordDlg dlg(nullptr);
  dlg.SetPassword(text);
  dlg.SetPasswordchar('*');
  const TScript script = TScript().Type(text).Key("Enter");
  for (auto _ : state) {
    TScriptedUser user(script);
    const bool ok = dlg.Execute();
    user.Finish();
    if (!ok) state.SkipWithError("the typed password was not accepted");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TypeIntoPasswordEdit)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  platforms::Install("headless");
  RegisterKELClasses();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
