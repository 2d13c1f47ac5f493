#include "data/Drivers.h"

#include "data/pictures/Pictures.h"
#include "data/sqlite/SQLiteDriver.h"
#ifdef KEL_HAVE_POSTGRES
#include "data/postgres/PostgresDriver.h"
#endif

namespace kel::data {

void InstallDrivers() {
  sqlite::Register();
#ifdef KEL_HAVE_POSTGRES
  postgres::Register();
#endif
  pictures::Register();
}

}  // namespace kel::data
