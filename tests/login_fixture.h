// The database login dialog wired to a users table, as the login tests and probes use it.
#pragma once

#include <string>

#include "host/data/DBTables.h"
#include "login/KELTDBPasswordDlg.h"

namespace kel::test {

// The login dialog on the users table of `database`, through a data source, all owned by `owner`.
struct TLoginOnUsers {
  TTable* Table;
  TDataSource* Source;
  TKELDBPasswordDlg* Dialog;
};
inline TLoginOnUsers LoginOnUsers(TComponent& owner, const std::string& database) {
  auto* table = new TTable(&owner);
  table->SetDatabaseName(database);
  table->SetTableName("users");
  auto* source = new TDataSource(&owner);
  source->SetDataSet(table);
  auto* dlg = new TKELDBPasswordDlg(&owner);
  dlg->SetDataSource(source);
  dlg->SetDataUserName("name");
  dlg->SetDataPassword("password");
  return {table, source, dlg};
}

}  // namespace kel::test
