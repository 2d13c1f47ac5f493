#include "host/data/DBDriver.h"

#include "host/base/Exceptions.h"

namespace kel {

namespace {
std::vector<std::shared_ptr<TDBDriver>>& Drivers() {
  static std::vector<std::shared_ptr<TDBDriver>> drivers;
  return drivers;
}
}  // namespace

void RegisterDatabaseDriver(std::shared_ptr<TDBDriver> driver) {
  for (auto& d : Drivers())
    if (d->Name() == driver->Name()) {
      d = std::move(driver);
      return;
    }
  Drivers().push_back(std::move(driver));
}

std::vector<std::string> DatabaseDriverNames() {
  std::vector<std::string> names;
  for (auto& d : Drivers()) names.push_back(d->Name());
  return names;
}

std::unique_ptr<TDBConnection> ConnectDatabase(const std::string& DatabaseName) {
  TDBDriver* best = nullptr;
  int bestClaim = 0;
  for (auto& d : Drivers())
    if (int claim = d->Claims(DatabaseName); claim > bestClaim) best = d.get(), bestClaim = claim;
  if (!best) {
    if (Drivers().empty()) throw EDatabaseError("No database driver is installed");
    throw EDatabaseError("No database driver understands the database name '" + DatabaseName + "'");
  }
  return best->Connect(DatabaseName);
}

}  // namespace kel
