// A program that shows the password dialog has loaded no database client and no Qt print
// support; logins against SQLite and PostgreSQL and a print to PDF, in the same process
// afterwards, load their modules and work. Linked against the shared libraries, as an installed program is;
// the tests run in order in one process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "KELDialogs.h"
#include "data/Drivers.h"
#include "data_fixture.h"
#include "host/base/Modules.h"
#include "host/platform/Platform.h"
#include "host/printing/Printers.h"
#include "login_fixture.h"
#include "platforms/Select.h"
#include "scripted_run.h"

namespace kel {
namespace {

// The shared objects mapped into this process now.
std::set<std::string> LoadedLibraries() {
  // /proc/self/maps lists every mapping of this process, and a shared object usually appears on
  // several lines (code, data, read-only data), so the set keeps one entry per path.
  std::ifstream maps("/proc/self/maps");
  std::set<std::string> out;
  for (std::string line; std::getline(maps, line);) {
    // The path starts at the first slash. Anonymous mappings such as heap and stack have no slash
    // and are skipped. ".so" is searched only after that slash, so versioned names like
    // "libpq.so.5" count too.
    const size_t path = line.find('/');
    if (path != std::string::npos && line.find(".so", path) != std::string::npos) out.insert(line.substr(path));
  }
  return out;
}

// Substring match against every mapped path, so a part such as "libpq.so" matches
// "/usr/lib/x86_64-linux-gnu/libpq.so.5" wherever the file lies.
bool Loaded(const std::string& part) {
  for (const std::string& lib : LoadedLibraries())
    if (lib.find(part) != std::string::npos) return true;
  return false;
}

// Each group pairs a client library with this program's module that wraps it. The tests check the
// whole group absent before first use and present after it.
const char* const kSQLiteParts[] = {"libsqlite3.so", "keldialogs_sqlite.so"};
const char* const kPostgresParts[] = {"libpq.so", "keldialogs_postgres.so"};
const char* const kPrintParts[] = {"libQt6PrintSupport.so", "keldialogs_qt_print.so"};

// Must run first: the password dialog is opened and answered by script, and afterwards no database
// or print group may be mapped. The printed count is only information for the log.
TEST(FirstUse, ThePasswordDialogLoadsNoDatabaseClientAndNoPrintSupport) {
  TKELPasswordDlg dlg(nullptr);
  dlg.SetPassword("abc");
  EXPECT_TRUE(RunScripted(TScript().Type("PassEdit", "abc").Key("Enter"), [&] { return dlg.Execute(); }));
  std::cout << "shared libraries after the password dialog: " << LoadedLibraries().size() << "\n";
  for (const char* part : kSQLiteParts) EXPECT_FALSE(Loaded(part)) << part;
  for (const char* part : kPostgresParts) EXPECT_FALSE(Loaded(part)) << part;
  for (const char* part : kPrintParts) EXPECT_FALSE(Loaded(part)) << part;
}

// LoadModule takes the module's file stem, its readable name and its package. The expected message
// is built from all three and from ModuleFolder, so the folder must exist for the message to point
// anywhere useful.
TEST(FirstUse, AModuleThatIsMissingNamesItsFileAndPackage) {
  const std::string folder = ModuleFolder();
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder << ": the modules lie beside the library";
  try {
    LoadModule({"keldialogs_none", "The frobnicator", "libkeldialogs-frob"});
    // Reached only if LoadModule returned instead of throwing EModuleNotFound.
    FAIL() << "no such module";
  } catch (const EModuleNotFound& e) {
    EXPECT_EQ(e.Message(), "The frobnicator is not installed: there is no " + folder +
                               "/keldialogs_none.so (install the package libkeldialogs-frob)");
  }
}

// The database login on a fresh users table of `driver`; the driver's module is loaded by then.
void LogIn(const std::string& driver) {
  // A fresh database with one user whose password is known, so the scripted login below is the
  // right password and the OnRightPassword handler must fire exactly once.
  test::TestDatabase db(driver);
  db.CreateUsers();
  db.AddUsers({{"alice", "secret"}});
  TComponent owner(nullptr);
  TKELDBPasswordDlg* dlg = test::LoginOnUsers(owner, db.Name).Dialog;
  int right = 0;
  dlg->SetOnRightPassword([&](TObject*) { ++right; });
  EXPECT_TRUE(RunScripted(TScript().Type("UserEdit", "alice").Type("PassEdit", "secret").Key("Enter"),
                          [&] { return dlg->Execute(); }));
  EXPECT_EQ(right, 1);
}

TEST(FirstUse, ALoginAgainstPostgreSQLLoadsThatDriverAndWorks) {
  // Runs before the SQLite test in declaration order, so SQLite must still be absent here; ASSERT
  // stops the test if PostgreSQL was already mapped, since "loaded by the login" could not then be
  // shown.
  if (!std::getenv("KEL_TEST_POSTGRES")) GTEST_SKIP() << "no throw-away PostgreSQL server";
  for (const char* part : kPostgresParts) ASSERT_FALSE(Loaded(part)) << part;
  LogIn("postgres");
  for (const char* part : kPostgresParts) EXPECT_TRUE(Loaded(part)) << part;
  for (const char* part : kSQLiteParts) EXPECT_FALSE(Loaded(part)) << part;
  for (const char* part : kPrintParts) EXPECT_FALSE(Loaded(part)) << part;
}

TEST(FirstUse, ALoginAgainstSQLiteLoadsThatDriverAndWorks) {
  // Only the SQLite group must appear; print support must still be absent, because the print test
  // comes last.
  for (const char* part : kSQLiteParts) ASSERT_FALSE(Loaded(part)) << part;
  LogIn("sqlite");
  for (const char* part : kSQLiteParts) EXPECT_TRUE(Loaded(part)) << part;
  for (const char* part : kPrintParts) EXPECT_FALSE(Loaded(part)) << part;
}

TEST(FirstUse, APrintToPDFLoadsPrintSupportAndWorks) {
  for (const char* part : kPrintParts) ASSERT_FALSE(Loaded(part)) << part;
  const std::string pdf = (std::filesystem::temp_directory_path() / "kel-first-use.pdf").string();
  // Removes a PDF left by an earlier run, so that an old file cannot pass the header check below.
  std::filesystem::remove(pdf);
  Printer()->SetPrinter("PDF file", "pdf", pdf.c_str(), 0);
  TextFile f;
  AssignPrn(f);
  Rewrite(f);
  Writeln(f, "Printed after the password dialog");
  CloseFile(f);
  for (const char* part : kPrintParts) EXPECT_TRUE(Loaded(part)) << part;
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  // Reads the first five bytes; a PDF file starts with "%PDF-". A missing or short file leaves NUL
  // bytes and fails the comparison.
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  std::filesystem::remove(pdf);
  std::cout << "shared libraries at the end: " << LoadedLibraries().size() << "\n";
}

}  // namespace
}  // namespace kel

// Platform, classes and driver registration are installed before any test. The first test shows
// that registering drivers maps none of their modules. The platform is uninstalled only after all
// tests have run.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  kel::platforms::Install("qt");
  kel::RegisterKELClasses();
  kel::data::InstallDrivers();
  const int status = RUN_ALL_TESTS();
  kel::InstallPlatform(nullptr);
  return status;
}
