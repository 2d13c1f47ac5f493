// Query text that both drivers build the same way: quoted names and the conditions of a scan
// in index order. Values never enter the text; they become numbered parameters.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "host/DBDriver.h"
#include "host/Exceptions.h"

namespace kel::data {

// A name in double quotes, inner quotes doubled: any identifier is safe in query text.
inline std::string QuoteName(const std::string& name) {
  if (name.find('\0') != std::string::npos) throw EDatabaseError("A name cannot contain a NUL byte");
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// One bound value and the type of the field it is compared with or written to.
struct SqlParam {
  std::string Value;
  TFieldType Type = ftString;
};

struct SqlDialect {
  bool NullsFirst = true;                          // where an ascending order puts nulls
  std::function<std::string(size_t)> Placeholder;  // parameter n (from 1) in query text
};

// The condition "strictly after `values`" for the ordered expressions `exprs` (the last ones are
// the row's locator), null-aware in the dialect's order. Values become parameters.
inline std::string AfterCondition(const SqlDialect& d, const std::vector<std::string>& exprs,
                                  const std::vector<TDBValue>& values, const std::vector<TFieldType>& types,
                                  std::vector<SqlParam>& params) {
  std::vector<std::string> gt(exprs.size()), eq(exprs.size());
  for (size_t i = 0; i < exprs.size(); ++i) {
    const std::string& e = exprs[i];
    if (!values[i]) {
      gt[i] = d.NullsFirst ? "(" + e + " IS NOT NULL)" : "(1 = 0)";
      eq[i] = "(" + e + " IS NULL)";
    } else {
      params.push_back({*values[i], types[i]});
      const std::string p = d.Placeholder(params.size());
      gt[i] = d.NullsFirst ? "(" + e + " > " + p + ")" : "(" + e + " > " + p + " OR " + e + " IS NULL)";
      eq[i] = "(" + e + " = " + p + ")";
    }
  }
  std::string cond = gt.back();
  for (size_t i = exprs.size() - 1; i-- > 0;) cond = "(" + gt[i] + " OR (" + eq[i] + " AND " + cond + "))";
  return cond;
}

}  // namespace kel::data
