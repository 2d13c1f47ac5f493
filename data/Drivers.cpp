#include "data/Drivers.h"

#include <mutex>

#include "data/pictures/Pictures.h"
#include "data/sqlite/SQLiteDriver.h"
#include "host/base/Modules.h"
#include "host/data/DBDriver.h"
#ifdef KEL_HAVE_POSTGRES
#include "data/postgres/ConnectionString.h"
#endif

namespace kel::data {

namespace {

#ifdef KEL_HAVE_POSTGRES
// Stands for the PostgreSQL driver under its name: it claims connection strings at once, and
// loads the driver's module (with libpq and all that libpq loads) on the first connection.
class TPostgresModuleDriver : public TDBDriver {
 public:
  std::string Name() const override { return "postgres"; }
  int Claims(const std::string& name) const override { return postgres::IsConnectionString(name) ? 2 : 0; }
  std::unique_ptr<TDBConnection> Connect(const std::string& name) override { return Driver().Connect(name); }

 private:
  TDBDriver& Driver() {
    std::lock_guard<std::mutex> hold(FLock);
    if (!FDriver) {
      TModuleEntry entry;
      try {
        entry = LoadModule({"keldialogs_postgres", "The PostgreSQL driver", KEL_POSTGRES_PACKAGE});
      } catch (const EModuleNotFound& e) {
        throw EDatabaseError(e.Message());  // what a login window shows
      }
      FDriver.reset(static_cast<TDBDriver*>(const_cast<void*>(entry())));
    }
    return *FDriver;
  }
  std::mutex FLock;
  std::unique_ptr<TDBDriver> FDriver;
};
#endif

}  // namespace

void InstallDrivers() {
  sqlite::Register();
#ifdef KEL_HAVE_POSTGRES
  RegisterDatabaseDriver(std::make_shared<TPostgresModuleDriver>());
#endif
  pictures::Register();
}

}  // namespace kel::data
