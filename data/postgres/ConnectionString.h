// Whether a database name is a PostgreSQL connection string. Built into the data library, so
// that the driver's module is loaded only for a name that is one.
#pragma once
#include <algorithm>
#include <iterator>
#include <string>

namespace kel::postgres {

// A libpq connection string: a URI, or keyword=value pairs.
inline bool IsConnectionString(const std::string& name) {
  if (name.rfind("postgresql://", 0) == 0 || name.rfind("postgres://", 0) == 0) return true;
  const size_t eq = name.find('=');
  if (eq == std::string::npos) return false;
  std::string keyword = name.substr(0, eq);
  while (!keyword.empty() && keyword.back() == ' ') keyword.pop_back();
  static const char* const keywords[] = {"host",
                                         "hostaddr",
                                         "port",
                                         "dbname",
                                         "user",
                                         "password",
                                         "service",
                                         "options",
                                         "sslmode",
                                         "connect_timeout",
                                         "application_name",
                                         "passfile"};
  return std::any_of(std::begin(keywords), std::end(keywords), [&](const char* k) { return keyword == k; });
}

}  // namespace kel::postgres
