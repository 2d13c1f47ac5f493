// One whole Execute of the password dialog on the headless platform (build the window, show it,
// type, Enter, close, free), and, when Qt is there, the same eight controls as a plain Qt dialog
// on the offscreen platform for comparison.
//
//   password_bench [benchmark flags]   the benchmarks
//   password_bench --soak[=N]          N Execute calls (100000 by default), printing the
//                                      resident set size at the start, middle and end
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "KELDialogs.h"
#include "host/scripting/ScriptedUser.h"
#include "platforms/headless/HeadlessPlatform.h"

#ifdef KEL_BENCH_QT
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#endif

using namespace kel;

namespace {

// The one password used by the headless dialog, the scripts and the Qt comparison.
const char* const kPassword = "secret";

TScript RightAttempt() { return TScript().Type(kPassword).Key("Enter"); }

// The scripted user is made before Execute so it can drive the modal dialog, and Finish follows
// once Execute has returned its result.
bool OneExecute(TKELPasswordDlg& dlg, const TScript& script) {
  TScriptedUser user(script);
  const bool ok = dlg.Execute();
  user.Finish();
  return ok;
}

void BM_PasswordExecute_Headless(benchmark::State& state) {
  // The dialog is made once and reused, so each iteration times a whole Execute on the same
  // object.
  TKELPasswordDlg dlg(nullptr);
  dlg.SetPassword(kPassword);
  dlg.SetPasswordchar('*');
  const TScript script = RightAttempt();
  for (auto _ : state) {
    bool ok = OneExecute(dlg, script);
    if (!ok) state.SkipWithError("the right password was not accepted");
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_PasswordExecute_Headless);

// The comparison of a right and a wrong password must not get faster the earlier they differ.
void BM_SecretEquals(benchmark::State& state) {
  const std::string secret(64, 'k');
  std::string typed = secret;
  // range(0) is where the two 64-byte strings first differ: 0 at the first byte, 63 at the last.
  typed[static_cast<size_t>(state.range(0))] = 'x';
  for (auto _ : state) {
    bool same = SecretEquals(typed, secret);
    benchmark::DoNotOptimize(same);
  }
}
BENCHMARK(BM_SecretEquals)->Arg(0)->Arg(63);

#ifdef KEL_BENCH_QT
void TypeInto(QWidget* w, const QString& text) {
  for (QChar ch : text) {
    // Key code 0 with the character as text, sent synchronously, so the line edit inserts the
    // character as typed input.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &release);
  }
}

void BM_PasswordDialog_QtOffscreen(benchmark::State& state) {
  QPixmap icon(32, 32);
  icon.fill(Qt::gray);
  const QString password = QString::fromLatin1(kPassword);
  for (auto _ : state) {
    // The dialog is built and deleted inside the loop to match a whole headless Execute; its eight
    // controls copy the password dialog's layout.
    auto* dlg = new QDialog;
    dlg->setWindowTitle(QStringLiteral("Please enter your password"));
    dlg->resize(314, 172);
    const int W = 314, H = 172;
    auto* frame = new QFrame(dlg);
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(10, 10, W - 20, H - 20);
    auto* passLabel = new QLabel(QStringLiteral("Password"), dlg);
    passLabel->setGeometry(16, 60, 55, 13);
    auto* userLabel = new QLabel(QStringLiteral("Username"), dlg);
    userLabel->setGeometry(16, 20, 57, 13);
    // The user name label and edit are hidden, as in a dialog that asks only for a password.
    userLabel->hide();
    auto* image = new QLabel(dlg);
    image->setGeometry(W - 55, 20, 32, 32);
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(icon);
    auto* passEdit = new QLineEdit(dlg);
    passEdit->setGeometry(16, 76, 201, 24);
    passEdit->setEchoMode(QLineEdit::Password);
    auto* userEdit = new QLineEdit(dlg);
    userEdit->setGeometry(16, 36, 201, 24);
    userEdit->hide();
    auto* ok = new QPushButton(QStringLiteral("Ok"), dlg);
    ok->setGeometry(15, 104, 75, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dlg);
    cancel->setGeometry(94, 104, 75, 25);
    QObject::connect(passEdit, &QLineEdit::textChanged, ok, [ok](const QString& t) { ok->setEnabled(!t.isEmpty()); });
    // Ok accepts only a matching password; password is captured by reference and lives until the
    // loop ends.
    QObject::connect(ok, &QPushButton::clicked, dlg, [dlg, passEdit, &password] {
      if (passEdit->text() == password) dlg->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    // Ok starts disabled, since textChanged fires only when text arrives.
    ok->setEnabled(false);
    dlg->setModal(true);
    dlg->show();
    passEdit->setFocus();
    // Lets the show and focus take effect before the keys are sent.
    QApplication::processEvents();
    TypeInto(passEdit, password);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return reaches the dialog, which presses its default button, Ok; the result is checked right
    // after.
    QApplication::sendEvent(passEdit, &enter);
    if (dlg->result() != QDialog::Accepted) state.SkipWithError("the Qt dialog did not accept the password");
    dlg->close();
    delete dlg;
    // Flushes events left pending by closing and deleting the dialog, so they are not charged to
    // the next iteration.
    QApplication::processEvents();
  }
}
BENCHMARK(BM_PasswordDialog_QtOffscreen);
#endif

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

int Soak(long count) {
  TKELPasswordDlg dlg(nullptr);
  dlg.SetPassword(kPassword);
  dlg.SetPasswordchar('*');
  const TScript right = RightAttempt();
  // One wrong attempt before the right one, so that the retry path is soaked too.
  const TScript wrongThenRight = TScript().Type("nope").Key("Enter").Type(kPassword).Key("Enter");
  long accepted = 0;
  const long start = ResidentKiB();
  long middle = 0;
  for (long i = 0; i < count; ++i) {
    accepted += OneExecute(dlg, i % 2 ? wrongThenRight : right) ? 1 : 0;
    // The middle reading comes after call count/2; for 100000, after the call with i = 50000.
    if (i == count / 2) middle = ResidentKiB();
  }
  const long end = ResidentKiB();
  std::cout << "soak: " << count << " Execute calls, " << accepted << " accepted\n"
            << "RSS start " << start << " KiB, middle " << middle << " KiB, end " << end << " KiB\n";
  // Exit status 0 only when every call was accepted.
  return accepted == count ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  InstallPlatform(std::make_unique<HeadlessPlatform>());
  RegisterKELClasses();
  for (int i = 1; i < argc; ++i) {
    // Any argument starting with "--soak": "--soak=500" gives 500, and a missing, zero, negative
    // or unparsable count falls back to 100000.
    if (std::strncmp(argv[i], "--soak", 6) == 0) {
      const long count = argv[i][6] == '=' ? std::strtol(argv[i] + 7, nullptr, 10) : 100000;
      // Returns before the Qt application or the benchmark library are set up.
      return Soak(count > 0 ? count : 100000);
    }
  }
#ifdef KEL_BENCH_QT
  // Overwrite is 1, so offscreen is used even when a display exists.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);  // the comparison is on this platform only
  QApplication app(argc, argv);
#endif
  benchmark::Initialize(&argc, argv);
  // Unknown flags end the run with exit status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
