// Query text that both drivers build the same way: quoted names and the conditions of a scan
// in index order. Values never enter the text; they become numbered parameters.
#pragma once
#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/base/Exceptions.h"
#include "host/data/DBDriver.h"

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

// Whether the text is a whole 64-bit decimal integer, as both databases bind one.
inline bool IsInteger(const std::string& s) {
  int64_t i = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// One bound value (never null; its bytes shared with the record, not copied) and the type of the
// field it is compared with or written to.
struct SqlParam {
  TDBValue Value;
  TFieldType Type = ftString;
};

struct SqlDialect {
  bool NullsFirst = true;                          // where an ascending order puts nulls
  std::function<std::string(size_t)> Placeholder;  // parameter n (from 1) in query text
};

// One term of a scan's order: its expression in query text, the value the row a page goes on
// from holds there, and the type of that value.
struct SqlTerm {
  std::string Expr;
  TDBValue Value;
  TFieldType Type = ftString;
};

// The terms a page goes on from the row `after`: the order's fields, whose expressions
// `orderExpr` gives, then the row's locator, whose expressions `locator` holds with their types.
inline std::vector<SqlTerm> TermsAfter(const TDBOrder& order, const TDBRow& after,
                                       const std::vector<TDBFieldDef>& fields,
                                       const std::function<std::string(size_t)>& orderExpr,
                                       const std::vector<std::pair<std::string, TFieldType>>& locator) {
  std::vector<SqlTerm> terms;
  for (size_t i = 0; i < order.Fields.size(); ++i)
    terms.push_back({orderExpr(i), after.Values.at(order.Fields[i]), fields[order.Fields[i]].DataType});
  for (size_t i = 0; i < locator.size(); ++i)
    terms.push_back({locator[i].first, after.Locator.at(i), locator[i].second});
  return terms;
}

// The condition "strictly after" the values of `terms` in their order (the last ones are the
// row's locator), null-aware in the dialect's order. Values become parameters.
inline std::string AfterCondition(const SqlDialect& d, const std::vector<SqlTerm>& terms,
                                  std::vector<SqlParam>& params) {
  std::vector<std::string> gt(terms.size()), eq(terms.size());
  for (size_t i = 0; i < terms.size(); ++i) {
    const std::string& e = terms[i].Expr;
    if (!terms[i].Value) {
      gt[i] = d.NullsFirst ? "(" + e + " IS NOT NULL)" : "(1 = 0)";
      eq[i] = "(" + e + " IS NULL)";
    } else {
      params.push_back({terms[i].Value, terms[i].Type});
      const std::string p = d.Placeholder(params.size());
      gt[i] = d.NullsFirst ? "(" + e + " > " + p + ")" : "(" + e + " > " + p + " OR " + e + " IS NULL)";
      eq[i] = "(" + e + " = " + p + ")";
    }
  }
  std::string cond = gt.back();
  for (size_t i = terms.size() - 1; i-- > 0;) cond = "(" + gt[i] + " OR (" + eq[i] + " AND " + cond + "))";
  return cond;
}

}  // namespace kel::data
