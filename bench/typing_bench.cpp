// Typing into an edit costs the same for every key, however long the text already is: a script
// `type` step of N characters into an edit, with the text compared at the end.
//
//   typing_bench [--platform=headless|qt] [benchmark flags]
//
// Headless: the password dialog's edit, for N up to one million (aim: one million characters
// well under a second). Qt (offscreen without a display): a one-line edit, a password edit, the
// multi-line editor and the database memo viewer (on a SQLite record), each for N = 10,000,
// 20,000, 40,000 and 100,000, so that the time per key can be compared across lengths (flat
// when nothing is done per key for the whole text); the multi-line edit (TMemo) for lines
// ended by Enter at those lengths, and for one line that only grows at shorter ones.
// BM_KeyAndPaintInEdit types one key at a time into an edit that holds N characters already
// and paints the edit after each, as a screen does.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>

#include "KELDialogs.h"
#include "data/Drivers.h"
#include "host/controls/Memo.h"
#include "host/controls/RichEdit.h"
#include "host/data/DBDriver.h"
#include "host/data/DBTables.h"
#include "host/platform/Platform.h"
#include "host/scripting/ScriptedUser.h"
#include "platforms/Select.h"
#ifdef KEL_HAVE_QT
#include "platforms/qt/QtInspect.h"
#endif

using namespace kel;

namespace {

// N characters of one to three bytes (paä€ again and again), as a person's text may have.
std::string Text(int64_t n) {
  std::string text;
  for (int64_t i = 0; i < n / 4; ++i) text += "pa\xC3\xA4\xE2\x82\xAC";
  return text;
}

void BM_TypeIntoPasswordDialog(benchmark::State& state) {
  const std::string text = Text(state.range(0));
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

// A window with one control of class T that has the focus; the script types `typed` into it and
// closes, and the control must then hold `expected`.
template <class T>
void TypeIntoControl(benchmark::State& state, const std::string& typed, const std::string& expected, char mask = 0) {
  for (auto _ : state) {
    TForm form(nullptr);
    form.SetCaption("Typing");
    form.SetBounds(100, 80, 420, 200);
    auto* control = new T(&form);
    control->SetParent(&form);
    control->SetBounds(8, 8, 400, std::is_same_v<T, TEdit> ? 21 : 150);
    if constexpr (std::is_same_v<T, TEdit>) control->SetPasswordChar(mask);
    form.SetActiveControl(control);
    TScriptedUser user(TScript().Type(typed).Close());
    form.ShowModal();
    user.Finish();
    if (control->Text() != expected) state.SkipWithError("the control does not hold what was typed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
template <class T>
void TypeIntoControl(benchmark::State& state, char mask = 0) {
  const std::string text = Text(state.range(0));
  TypeIntoControl<T>(state, text, text, mask);
}

void BM_TypeIntoEdit(benchmark::State& state) { TypeIntoControl<TEdit>(state); }
void BM_TypeIntoPasswordEdit(benchmark::State& state) { TypeIntoControl<TEdit>(state, '*'); }
void BM_TypeIntoMemo(benchmark::State& state) { TypeIntoControl<TMemo>(state); }

// Lines of 60 characters into a memo, as a person writes in one: Enter starts each next line.
void BM_TypeLinesIntoMemo(benchmark::State& state) {
  std::string typed, expected;
  for (int64_t i = 0; i < state.range(0) / 60; ++i) {
    const std::string line = Text(59);
    typed += line + "\r";
    expected += line + "\n";
  }
  TypeIntoControl<TMemo>(state, typed, expected);
}
void BM_TypeIntoEditor(benchmark::State& state) { TypeIntoControl<TRichEdit>(state); }

// The memo viewer on a record whose memo is empty; what is typed is posted when it closes.
void BM_TypeIntoDBMemoView(benchmark::State& state) {
  const std::string text = Text(state.range(0));
  std::string tmpl = (std::filesystem::temp_directory_path() / "kel-typing-XXXXXX").string();
  const std::filesystem::path dir = ::mkdtemp(tmpl.data());
  const std::string path = (dir / "memo.db").string();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    {
      auto db = ConnectDatabase("file:" + path + "?mode=rwc");
      db->ExecSQL("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
      db->ExecSQL("INSERT INTO notes VALUES (1, '')");
    }
    state.ResumeTiming();
    TTable table(nullptr);
    table.SetDatabaseName(path);
    table.SetTableName("notes");
    table.Open();
    TDataSource source(nullptr);
    source.SetDataSet(&table);
    TKELDBMemoView view(nullptr);
    view.SetDataSource(&source);
    view.SetDataField("body");
    TScriptedUser user(TScript().Type("FDBMemo", text).Close());
    view.Execute();
    user.Finish();
    state.PauseTiming();
    TTable check(nullptr);
    check.SetDatabaseName(path);
    check.SetTableName("notes");
    check.Open();
    if (check.FieldByName("body")->AsString() != text) state.SkipWithError("the memo does not hold what was typed");
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

#ifdef KEL_HAVE_QT
// One key at a time into an edit of N characters, each followed by a repaint of the edit.
void BM_KeyAndPaintInEdit(benchmark::State& state) {
  TForm form(nullptr);
  form.SetCaption("Typing");
  form.SetBounds(100, 80, 420, 60);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(8, 8, 400, 21);
  edit->SetText(Text(state.range(0)));
  form.SetActiveControl(edit);
  TScriptedUser user(TScript()
                         .Call([&](TForm&) {
                           for (auto _ : state) {
                             CurrentPlatform().UserType(*edit, "x");
                             benchmark::DoNotOptimize(GrabQtPeer(*edit).Colors.data());
                           }
                         })
                         .Close());
  form.ShowModal();
  user.Finish();
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::string platform = "headless";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--platform=", 11) == 0) {
      platform = argv[i] + 11;
      std::memmove(argv + i, argv + i + 1, sizeof(char*) * static_cast<size_t>(argc - i));
      --argc, --i;
    }
  platforms::Install(platform);
  RegisterKELClasses();
  data::InstallDrivers();
  if (platform == "headless") {
    benchmark::RegisterBenchmark("BM_TypeIntoPasswordDialog", BM_TypeIntoPasswordDialog)
        ->Arg(10000)
        ->Arg(100000)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond);
  } else {
    using Fn = void (*)(benchmark::State&);
    const std::pair<const char*, Fn> runs[] = {{"BM_TypeIntoEdit", BM_TypeIntoEdit},
                                               {"BM_TypeIntoPasswordEdit", BM_TypeIntoPasswordEdit},
                                               {"BM_TypeIntoEditor", BM_TypeIntoEditor},
                                               {"BM_TypeIntoDBMemoView", BM_TypeIntoDBMemoView}};
    for (const auto& [name, fn] : runs)
      benchmark::RegisterBenchmark(name, fn)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(100000)->Unit(
          benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TypeLinesIntoMemo", BM_TypeLinesIntoMemo)
        ->Arg(10000)
        ->Arg(20000)
        ->Arg(40000)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond);
    // One line in a memo is laid out whole at every key (by Qt's plain-text editor): shorter.
    benchmark::RegisterBenchmark("BM_TypeIntoMemo", BM_TypeIntoMemo)
        ->Arg(1000)
        ->Arg(2000)
        ->Arg(4000)
        ->Unit(benchmark::kMillisecond);
#ifdef KEL_HAVE_QT
    benchmark::RegisterBenchmark("BM_KeyAndPaintInEdit", BM_KeyAndPaintInEdit)
        ->Arg(10000)
        ->Arg(40000)
        ->Arg(1000000)
        ->Unit(benchmark::kMicrosecond);
#endif
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
