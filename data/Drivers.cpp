#include "data/Drivers.h"

#include <functional>
#include <mutex>

#include "data/pictures/Pictures.h"
#include "data/sqlite/DatabaseFile.h"
#include "host/base/Modules.h"
#include "host/data/DBDriver.h"
#ifdef KEL_HAVE_POSTGRES
#include "data/postgres/ConnectionString.h"
#endif

namespace kel::data {

namespace {

// Stands for a driver under its name: it claims the names the driver would, at once, and loads
// the driver's module (with the database's client library and all that it loads) on the first
// connection.
class TModuleDriver : public TDBDriver {
 public:
  TModuleDriver(std::string name, std::function<int(const std::string&)> claims, TModuleInfo module)
      : FName(std::move(name)), FClaims(std::move(claims)), FModule(std::move(module)) {}
  std::string Name() const override { return FName; }
  int Claims(const std::string& name) const override { return FClaims(name); }
  std::unique_ptr<TDBConnection> Connect(const std::string& name) override { return Driver().Connect(name); }

 private:
  TDBDriver& Driver() {
    std::lock_guard<std::mutex> hold(FLock);
    if (!FDriver) {
      TModuleEntry entry;
      try {
        entry = LoadModule(FModule);
      } catch (const EModuleNotFound& e) {
        throw EDatabaseError(e.Message());  // what a login window shows
      }
      FDriver.reset(static_cast<TDBDriver*>(const_cast<void*>(entry())));
    }
    return *FDriver;
  }
  std::string FName;
  std::function<int(const std::string&)> FClaims;
  TModuleInfo FModule;
  std::mutex FLock;
  std::unique_ptr<TDBDriver> FDriver;
};

}  // namespace

void InstallDrivers() {
  RegisterDatabaseDriver(
      std::make_shared<TModuleDriver>("sqlite", sqlite::ClaimsDatabaseFile,
                                      TModuleInfo{"keldialogs_sqlite", "The SQLite driver", KEL_RUNTIME_PACKAGE}));
#ifdef KEL_HAVE_POSTGRES
  RegisterDatabaseDriver(std::make_shared<TModuleDriver>(
      "postgres", [](const std::string& name) { return postgres::IsConnectionString(name) ? 2 : 0; },
      TModuleInfo{"keldialogs_postgres", "The PostgreSQL driver", KEL_POSTGRES_PACKAGE}));
#endif
  pictures::Register();
}

}  // namespace kel::data
