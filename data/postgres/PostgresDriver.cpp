/*
 * Connects to PostgreSQL through libpq and serves its tables to the host's data layer.
 * Driver::Connect makes a Connection, whose constructor opens the link without blocking by polling
 * the socket until it is made, fails or passes a deadline. Every statement then goes through
 * Connection::Exec, which first remakes a lost link and prepares each distinct query text once. A
 * Table reads the catalogue when built to learn its fields, plain-column indexes and primary key,
 * which becomes the row locator. Scan, Find, Fetch, Update and Insert build query text from these
 * and bind every value as a parameter; a Table holds a reference to its Connection, which must
 * outlive it.
 */
#include "data/postgres/PostgresDriver.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>

#include "data/SqlText.h"
#include "data/postgres/ConnectionString.h"

namespace kel::postgres {

namespace {

using data::IsInteger;
using data::QuoteName;
using data::SqlParam;

// Frees a result however the caller leaves.
using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// Closes the connection when its handle goes away, so Connection needs no destructor of its own.
struct TConnFinish {
  void operator()(PGconn* conn) const { PQfinish(conn); }
};
using TConnHandle = std::unique_ptr<PGconn, TConnFinish>;

// libpq messages end in a newline; this drops trailing newlines and spaces, and a null message
// gives an empty string.
std::string Trimmed(const char* message) {
  std::string s = message ? message : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Splits at runs of whitespace, so no word is empty: "2 1" gives {"2", "1"}.
std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// How long a connection may take unless the connection string says (its connect_timeout).
constexpr int kConnectSeconds = 10;

// Where the server is, for messages: its host (or socket folder) and port, never a password.
std::string ServerOf(PGconn* conn) {
  // An empty or null host is shown as localhost.
  const char* host = PQhost(conn);
  const char* port = PQport(conn);
  std::string where = host && *host ? host : "localhost";
  // A host that starts with '/' is a socket folder, so the port goes in parentheses; otherwise
  // host "db" and port "5432" give "db:5432".
  if (port && *port) where += where.front() == '/' ? " (port " + std::string(port) + ")" : ":" + std::string(port);
  return where;
}

// The connect_timeout a connection string sets, in seconds; the default when it sets none (or
// 0, which libpq takes as no limit at all).
int ConnectSeconds(const std::string& conninfo) {
  // On a parse error the options are null and the error text is freed, so the default applies.
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (error) PQfreemem(error);
  int seconds = 0;
  for (const PQconninfoOption* o = options; o && o->keyword; ++o)
    if (std::string_view(o->keyword) == "connect_timeout" && o->val) {
      // from_chars leaves seconds at 0 when the text is not a number, so "abc" also gives the
      // default, as does a negative value.
      std::from_chars(o->val, o->val + std::strlen(o->val), seconds);
    }
  if (options) PQconninfoFree(options);
  return seconds > 0 ? seconds : kConnectSeconds;
}

// The libpq message passes through WithoutPasswords together with the connection string before it
// reaches the user.
std::string ConnectError(PGconn* conn, const std::string& conninfo) {
  return "Cannot connect to the database: " + WithoutPasswords(Trimmed(PQerrorMessage(conn)), conninfo);
}

// Drives a connection that PQconnectStartParams or PQresetStart began until it is made, waiting
// for the socket through the host, so that the windows stay usable and no wait is unbounded.
void FinishConnecting(PGconn* conn, const std::string& conninfo, PostgresPollingStatusType (*poll)(PGconn*)) {
  // The start call can already have failed (an unusable string) before any socket exists.
  if (PQstatus(conn) == CONNECTION_BAD) throw EDatabaseError(ConnectError(conn, conninfo));
  // One deadline covers the whole connection, however many polls it takes.
  const int seconds = ConnectSeconds(conninfo);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // libpq's connection protocol begins as if the last poll had asked to write, so the first wait
  // is for a writable socket.
  for (PostgresPollingStatusType state = PGRES_POLLING_WRITING;;) {
    if (state == PGRES_POLLING_OK) return;
    // The socket is asked for anew each round because the poll may have moved to another one; a
    // negative socket leaves nothing to wait on.
    if (state == PGRES_POLLING_FAILED || PQsocket(conn) < 0) throw EDatabaseError(ConnectError(conn, conninfo));
    // Waits for the socket to be writable when the poll asked to write, otherwise readable, no
    // later than the deadline.
    switch (WaitForDatabase(PQsocket(conn), state == PGRES_POLLING_WRITING, deadline)) {
      case TDBWait::Ready:
        break;
      case TDBWait::TimedOut:
        throw EDatabaseTimeout("The database server " + ServerOf(conn) + " did not answer within " +
                               std::to_string(seconds) + (seconds == 1 ? " second" : " seconds"));
      case TDBWait::Cancelled:
        throw EDatabaseCancelled("The connection to the database server " + ServerOf(conn) + " was cancelled");
    }
    // PQconnectPoll for a new connection, PQresetPoll for one being remade.
    state = poll(conn);
  }
}

// Connects with bounds that the connection string may override (it comes last): keepalives and
// a TCP timeout notice a server that went away while a statement runs, and the server ends the
// driver's own statements after 30 seconds.
PGconn* ConnectWithin(const std::string& conninfo) {
  // With expand_dbname set, the dbname entry is read as a whole connection string and, coming
  // last, its settings override these; a string that sets its own options replaces the statement
  // timeout entirely.
  const char* const keywords[] = {"keepalives",
                                  "keepalives_idle",
                                  "keepalives_interval",
                                  "keepalives_count",
                                  "tcp_user_timeout",
                                  "options",
                                  "dbname",
                                  nullptr};
  // tcp_user_timeout is in milliseconds, as is statement_timeout: both are 30 seconds.
  const char* const values[] = {"1", "10", "5", "3", "30000", "-c statement_timeout=30000", conninfo.c_str(), nullptr};
  PGconn* conn = PQconnectStartParams(keywords, values, 1);
  // A null result means libpq could not allocate the connection object.
  if (!conn) throw EDatabaseError("Cannot connect to the database: out of memory");
  try {
    FinishConnecting(conn, conninfo, &PQconnectPoll);
  } catch (...) {
    PQfinish(conn);
    throw;
  }
  return conn;
}

class Connection : public TDBConnection {
 public:
  // The initialiser hands the argument, not FConnInfo, to ConnectWithin, so member order does not
  // matter here.
  explicit Connection(const std::string& conninfo) : FConn(ConnectWithin(conninfo)), FConnInfo(conninfo) {
    // ConnectWithin gives a connection that is made, or throws.
    PQsetClientEncoding(FConn.get(), "UTF8");
    // The server's notices (NOTICE, WARNING) are no errors; they are not printed either.
    PQsetNoticeProcessor(
        FConn.get(), [](void*, const char*) {}, nullptr);
  }

  std::unique_ptr<TDBTable> OpenTable(const std::string& name) override;

  // Runs text with no parameters and no preparing; a statement that returns rows passes Check too.
  void ExecSQL(const std::string& sql) override {
    Reconnect();
    Result r(PQexec(FConn.get(), sql.c_str()), PQclear);
    Check(r.get(), PGRES_COMMAND_OK);
  }

  // Runs a statement with bound values: prepared once per connection, then executed by name.
  // Binary fields go in binary form; text travels as text and must not hold a NUL byte, which
  // would silently end it.
  Result Exec(const std::string& sql, const std::vector<SqlParam>& params) {
    // Reconnecting comes before the lookup because it empties FPrepared, and the statement must be
    // prepared on the live session.
    Reconnect();
    auto it = FPrepared.find(sql);
    if (it == FPrepared.end()) {
      // Names count from the map's size: kel_1, kel_2 and so on. The map only grows until a
      // reconnect empties it, and the new session has no prepared statements, so names never
      // clash.
      const std::string name = "kel_" + std::to_string(FPrepared.size() + 1);
      // No parameter types are given; the server infers them from the query text.
      Result r(PQprepare(FConn.get(), name.c_str(), sql.c_str(), static_cast<int>(params.size()), nullptr), PQclear);
      Check(r.get(), PGRES_COMMAND_OK);
      it = FPrepared.emplace(sql, name).first;
    }
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const SqlParam& p : params) {
      // Binary fields go in binary format (1); every other type goes as text (0).
      const bool binary = p.Type == ftBlob || p.Type == ftGraphic;
      if (!binary && p.Value->find('\0') != std::string::npos)
        throw EDatabaseError("A text value cannot contain a NUL byte");
      // The pointers stay valid while params lives, which outlasts the call.
      values.push_back(p.Value->c_str());  // the value's own bytes, not a copy
      lengths.push_back(static_cast<int>(p.Value->size()));
      formats.push_back(binary ? 1 : 0);
    }
    // The final 0 asks for text results, which is why Value unescapes binary fields.
    Result r(PQexecPrepared(FConn.get(), it->second.c_str(), static_cast<int>(params.size()), values.data(),
                            lengths.data(), formats.data(), 0),
             PQclear);
    // Check also accepts PGRES_COMMAND_OK, so a statement that returns no rows passes as well.
    Check(r.get(), PGRES_TUPLES_OK);
    return r;
  }

 private:
  // A connection that went away (the server restarted) is made again before the next
  // statement; the statements prepared on the old one are gone with it.
  void Reconnect() {
    // A statement that loses the link fails on its own; the next one finds the status bad and
    // remakes the connection.
    if (PQstatus(FConn.get()) == CONNECTION_OK) return;
    // Prepared statements belong to the old server session, so their names are forgotten before
    // the reset.
    FPrepared.clear();
    if (!PQresetStart(FConn.get()))
      throw EDatabaseError("The database server cannot be reached: " +
                           WithoutPasswords(Trimmed(PQerrorMessage(FConn.get())), FConnInfo));
    // The reset goes through the same bounded, cancellable polling as the first connection.
    FinishConnecting(FConn.get(), FConnInfo, &PQresetPoll);
    // The new session gets the same client encoding the constructor set on the first one.
    PQsetClientEncoding(FConn.get(), "UTF8");
  }
  void Check(PGresult* r, ExecStatusType expected) {
    // A null result (no memory, or no link) counts as a fatal error.
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    // Either success status passes whatever was expected.
    if (status == expected || status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    // The server's primary message is preferred; without one, the connection's own error text is
    // used.
    throw EDatabaseError(primary ? std::string(primary) : Trimmed(PQerrorMessage(FConn.get())));
  }

  TConnHandle FConn;
  std::string FConnInfo;                         // for reconnecting, and kept out of messages
  std::map<std::string, std::string> FPrepared;  // query text -> statement name
};

// A table, view or similar relation found by name, described from the catalogue once when it is
// built.
class Table : public TDBTable {
 public:
  Table(Connection& c, const std::string& name);
  const std::vector<TDBFieldDef>& Fields() const override { return FFields; }
  const std::vector<TDBIndexDef>& Indexes() const override { return FIndexes; }
  bool CanModify() const override { return FModifiable; }
  std::vector<TDBRow> Scan(const TDBOrder& order, const TDBRow* after, size_t limit) override;
  std::optional<TDBRow> Find(const TDBOrder& order, const std::vector<TDBValue>& key) override;
  std::optional<TDBRow> Fetch(const std::vector<TDBValue>& locator) override;
  std::vector<TDBValue> Update(const std::vector<TDBValue>& locator, const TDBAssignments& changes) override;
  std::vector<TDBValue> Insert(const TDBAssignments& values) override;

 private:
  // libpq numbers placeholders from 1: $1, $2, ...
  static std::string Param(size_t n) { return "$" + std::to_string(n); }
  std::string Select() const;
  std::string OrderExpr(const TDBOrder& order, size_t i) const;
  std::string OrderBy(const TDBOrder& order) const;
  std::string LocatorWhere(size_t firstParam) const;
  std::string LocatorList() const;
  std::vector<TDBValue> ReadLocator(PGresult* r) const;
  std::vector<TDBRow> Rows(PGresult* r) const;
  TDBValue Value(PGresult* r, int row, int col, TFieldType type) const;

  // A reference: the Connection must outlive the table.
  Connection& FConnection;
  // FQualified is the quoted schema and relation name used in query text; FDisplayName is the name
  // as asked, for messages.
  std::string FQualified, FDisplayName;
  std::vector<TDBFieldDef> FFields;
  std::vector<TDBIndexDef> FIndexes;
  // Indexes into FFields, in key order. When empty, the table cannot be modified and scans come in
  // one page.
  std::vector<size_t> FLocator;  // the primary key's fields
  bool FModifiable = false;
};

// The Table reads the catalogue at once, so an unknown name throws here.
std::unique_ptr<TDBTable> Connection::OpenTable(const std::string& name) {
  return std::make_unique<Table>(*this, name);
}

// Only these types are told apart; every other type, numeric or date among them, is a string. All
// values arrive as text either way.
TFieldType TypeOf(const std::string& typname) {
  if (typname == "int2" || typname == "int4" || typname == "int8") return ftInteger;
  if (typname == "bytea") return ftBlob;
  if (typname == "text") return ftMemo;
  return ftString;
}

// pg_table_is_visible limits the lookup to relations on the search path.
Table::Table(Connection& c, const std::string& name) : FConnection(c), FDisplayName(name) {
  // An exact name first, then one that differs in letter case only (unquoted names fold).
  Result t = c.Exec(
      "SELECT c.oid::text, n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE c.relkind IN ('r', 'v', 'p', 'm', 'f') AND pg_table_is_visible(c.oid) "
      "AND (c.relname = $1 OR lower(c.relname) = lower($1)) ORDER BY c.relname = $1 DESC LIMIT 1",
      {{name, ftString}});
  // Sorting on the exact match puts it first: asking for "Orders" when both "orders" and "Orders"
  // exist picks "Orders"; when only "orders" exists, it picks that.
  if (PQntuples(t.get()) == 0) throw EDatabaseError("Table '" + name + "' does not exist");
  // Kept as text because the next queries bind it as a string and cast it with $1::oid.
  const std::string oid = PQgetvalue(t.get(), 0, 0);
  FQualified = QuoteName(PQgetvalue(t.get(), 0, 1)) + "." + QuoteName(PQgetvalue(t.get(), 0, 2));

  // Keyed by attnum as text, the same form as the words of indkey below.
  std::map<std::string, size_t> byAttnum;
  Result cols = c.Exec(
      "SELECT a.attnum::text, a.attname, t.typname, a.attnotnull::text, a.atttypmod::text FROM pg_attribute a "
      "JOIN pg_type t ON t.oid = a.atttypid WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped "
      "ORDER BY a.attnum",
      {{oid, ftString}});
  for (int i = 0; i < PQntuples(cols.get()); ++i) {
    TDBFieldDef f;
    f.Name = PQgetvalue(cols.get(), i, 1);
    const std::string typname = PQgetvalue(cols.get(), i, 2);
    f.DataType = TypeOf(typname);
    f.Required = std::string(PQgetvalue(cols.get(), i, 3)) == "true";
    // For varchar(n) and char(n), atttypmod is n + 4: varchar(30) gives 34 and Size 30. An
    // unbounded column's -1 fails the test and gets no size.
    if ((typname == "varchar" || typname == "bpchar") && std::stoi(PQgetvalue(cols.get(), i, 4)) > 4)
      f.Size = std::stoi(PQgetvalue(cols.get(), i, 4)) - 4;
    // Dropped columns are skipped, so attnums can have gaps; this map links them to positions in
    // FFields.
    byAttnum[PQgetvalue(cols.get(), i, 0)] = FFields.size();
    FFields.push_back(f);
  }

  // Indexes on plain columns (no expressions, no conditions), with the collations they use.
  Result idx = c.Exec(
      "SELECT i.relname, ix.indisprimary::text, ix.indisunique::text, ix.indkey::text, ix.indnkeyatts::text, "
      "array_to_string(ARRAY(SELECT CASE WHEN k.coll = 0 THEN '' ELSE quote_ident(cn.nspname) || '.' || "
      "quote_ident(co.collname) END FROM unnest(ix.indcollation) WITH ORDINALITY AS k(coll, ord) "
      "LEFT JOIN pg_collation co ON co.oid = k.coll LEFT JOIN pg_namespace cn ON cn.oid = co.collnamespace "
      "ORDER BY k.ord), ' ') "
      "FROM pg_index ix JOIN pg_class i ON i.oid = ix.indexrelid "
      "WHERE ix.indrelid = $1::oid AND ix.indexprs IS NULL AND ix.indpred IS NULL ORDER BY NOT ix.indisprimary, "
      "i.relname",
      {{oid, ftString}});
  for (int i = 0; i < PQntuples(idx.get()); ++i) {
    TDBIndexDef index;
    index.Name = PQgetvalue(idx.get(), i, 0);
    index.Primary = std::string(PQgetvalue(idx.get(), i, 1)) == "true";
    index.Unique = std::string(PQgetvalue(idx.get(), i, 2)) == "true";
    // indkey is a list of attnums as text, such as "3 1".
    const auto keys = Words(PQgetvalue(idx.get(), i, 3));
    // indnkeyatts counts only key columns; included columns come after them in indkey and are left
    // out.
    const size_t nkeys = std::min(keys.size(), static_cast<size_t>(std::stoi(PQgetvalue(idx.get(), i, 4))));
    // Collatable columns name their collation; the others give an empty word, which the split
    // drops, so they are matched up by counting.
    const std::string collText = PQgetvalue(idx.get(), i, 5);
    // Splits at each single space and keeps empty pieces, so a non-collatable column between
    // collatable ones still takes its place; empty text gives one empty piece.
    std::vector<std::string> colls;
    size_t start = 0;
    while (start <= collText.size()) {
      size_t end = collText.find(' ', start);
      if (end == std::string::npos) end = collText.size();
      colls.push_back(collText.substr(start, end - start));
      start = end + 1;
    }
    for (size_t k = 0; k < nkeys; ++k) {
      index.Fields.push_back(FFields.at(byAttnum.at(keys[k])).Name);
      index.Collations.push_back(k < colls.size() ? colls[k] : std::string());
    }
    if (index.Primary)
      for (size_t k = 0; k < nkeys; ++k) FLocator.push_back(byAttnum.at(keys[k]));
    FIndexes.push_back(std::move(index));
  }
  FModifiable = !FLocator.empty();
}

// Fields come in table order, so result column f is field f, as Rows and Value expect. A table
// with no columns selects NULL to keep the text valid; the resize drops the final ", ".
std::string Table::Select() const {
  std::string sql = "SELECT ";
  for (const TDBFieldDef& f : FFields) sql += QuoteName(f.Name) + ", ";
  if (FFields.empty()) sql += "NULL, ";
  sql.resize(sql.size() - 2);
  return sql + " FROM " + FQualified;
}

// The collation is added as it comes, already in query-text form.
std::string Table::OrderExpr(const TDBOrder& order, size_t i) const {
  std::string e = QuoteName(FFields.at(order.Fields[i]).Name);
  if (i < order.Collations.size() && !order.Collations[i].empty()) e += " COLLATE " + order.Collations[i];
  return e;
}

// The primary key follows the order's fields so that ties always sort the same way, which paging
// from a row needs. With no order and no key, no ORDER BY is added.
std::string Table::OrderBy(const TDBOrder& order) const {
  std::string sql;
  for (size_t i = 0; i < order.Fields.size(); ++i) sql += (sql.empty() ? "" : ", ") + OrderExpr(order, i);
  for (size_t f : FLocator) sql += (sql.empty() ? "" : ", ") + QuoteName(FFields[f].Name);
  return sql.empty() ? std::string() : " ORDER BY " + sql;
}

// Placeholders count from firstParam: two key fields from 3 give "a" = $3 AND "b" = $4.
std::string Table::LocatorWhere(size_t firstParam) const {
  std::string where;
  for (size_t i = 0; i < FLocator.size(); ++i)
    where += (i ? " AND " : "") + QuoteName(FFields[FLocator[i]].Name) + " = " + Param(firstParam + i);
  return where;
}

TDBValue Table::Value(PGresult* r, int row, int col, TFieldType type) const {
  // A SQL null becomes an empty optional; every other value is a string.
  if (PQgetisnull(r, row, col)) return std::nullopt;
  const char* text = PQgetvalue(r, row, col);
  // Text is taken with its reported length, not up to a NUL.
  if (type != ftBlob && type != ftGraphic) return std::string(text, static_cast<size_t>(PQgetlength(r, row, col)));
  size_t length = 0;
  // Binary fields arrive in bytea's escaped text form and are turned back into raw bytes here.
  unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
  if (!bytes) throw EDatabaseError("Out of memory while reading a binary value");
  std::string out(reinterpret_cast<char*>(bytes), length);
  PQfreemem(bytes);
  return out;
}

std::vector<TDBRow> Table::Rows(PGresult* r) const {
  std::vector<TDBRow> rows;
  for (int i = 0; i < PQntuples(r); ++i) {
    TDBRow row;
    for (size_t f = 0; f < FFields.size(); ++f)
      row.Values.push_back(Value(r, i, static_cast<int>(f), FFields[f].DataType));
    // The locator repeats the key fields' values, in locator order.
    for (size_t f : FLocator) row.Locator.push_back(row.Values[f]);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TDBRow> Table::Scan(const TDBOrder& order, const TDBRow* after, size_t limit) {
  // Without a primary key nothing tells rows apart (ties in the order least of all), so no
  // page could go on from a row: they all come at once.
  if (FLocator.empty()) {
    if (after) return {};
    return Rows(FConnection.Exec(Select() + OrderBy(order), {}).get());
  }
  std::vector<SqlParam> params;
  std::string sql = Select();
  if (after) {
    std::vector<std::pair<std::string, TFieldType>> locator;
    for (size_t f : FLocator) locator.emplace_back(QuoteName(FFields[f].Name), FFields[f].DataType);
    const auto terms = data::TermsAfter(
        order, *after, FFields, [&](size_t i) { return OrderExpr(order, i); }, locator);
    // PostgreSQL puts nulls last in ascending order, so NullsFirst is false. Ordering on name with
    // key id after the row ("Bo", 7) binds $1 = "Bo" and $2 = 7 and gives, roughly, name > $1 OR
    // name IS NULL, OR name = $1 AND (id > $2 OR id IS NULL).
    sql += " WHERE " + data::AfterCondition(data::SqlDialect{false, Param}, terms, params);
  }
  // The key ends the order, so each page goes on from its last row without skipping or repeating
  // one.
  sql += OrderBy(order) + " LIMIT " + std::to_string(limit);
  return Rows(FConnection.Exec(sql, params).get());
}

// Finds the first row, in the order, whose order fields equal the key; key must have a value for
// each field.
std::optional<TDBRow> Table::Find(const TDBOrder& order, const std::vector<TDBValue>& key) {
  std::vector<SqlParam> params;
  std::string where;
  for (size_t i = 0; i < order.Fields.size(); ++i) {
    const TFieldType type = FFields[order.Fields[i]].DataType;
    // A null key part is searched for as empty text.
    const std::string value = key.at(i).value_or("");
    // No integer equals text that is not a number; the server would call it a syntax error.
    if (type == ftInteger && !IsInteger(value)) return std::nullopt;
    params.push_back({value, type});
    where += (i ? " AND " : "") + OrderExpr(order, i) + " = " + Param(i + 1);
  }
  // Each comparison uses the same collation as the order, so a match agrees with the sort.
  auto rows = Rows(FConnection.Exec(Select() + " WHERE " + where + OrderBy(order) + " LIMIT 1", params).get());
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

// Without a primary key no row can be located; a null part of the locator is bound as empty text.
std::optional<TDBRow> Table::Fetch(const std::vector<TDBValue>& locator) {
  if (FLocator.empty()) return std::nullopt;
  std::vector<SqlParam> params;
  for (size_t i = 0; i < FLocator.size(); ++i)
    params.push_back({locator.at(i).value_or(""), FFields[FLocator[i]].DataType});
  auto rows = Rows(FConnection.Exec(Select() + " WHERE " + LocatorWhere(1), params).get());
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

std::vector<TDBValue> Table::Update(const std::vector<TDBValue>& locator, const TDBAssignments& changes) {
  if (!CanModify()) throw EDatabaseError("Table '" + FDisplayName + "' has no primary key and cannot be modified");
  // Nothing is sent when nothing changes, so the row is not checked to exist.
  if (changes.empty()) return locator;
  std::vector<SqlParam> params;
  std::string sql = "UPDATE " + FQualified + " SET ";
  for (size_t i = 0; i < changes.size(); ++i) {
    const auto& [field, value] = changes[i];
    // A null is written as a literal NULL, so only values take placeholders: a = "x", b = null, c
    // = "y" gives "a" = $1, "b" = NULL, "c" = $2, and the key then starts at $3.
    if (value) {
      params.push_back({value, FFields.at(field).DataType});
      sql += (i ? ", " : "") + QuoteName(FFields[field].Name) + " = " + Param(params.size());
    } else {
      sql += (i ? ", " : "") + QuoteName(FFields[field].Name) + " = NULL";
    }
  }
  const size_t first = params.size() + 1;
  for (size_t i = 0; i < FLocator.size(); ++i)
    params.push_back({locator.at(i).value_or(""), FFields[FLocator[i]].DataType});
  // The key as it is afterwards: a change of the key moves the row.
  sql += " WHERE " + LocatorWhere(first) + " RETURNING " + LocatorList();
  Result r = FConnection.Exec(sql, params);
  // No row had the old key any more.
  if (PQntuples(r.get()) == 0) throw EDatabaseError("The record was changed or deleted by another user");
  return ReadLocator(r.get());
}

std::string Table::LocatorList() const {
  std::string list;
  for (size_t f : FLocator) list += (list.empty() ? "" : ", ") + QuoteName(FFields[f].Name);
  return list;
}

// RETURNING lists the key fields in locator order, so result column i is key field i.
std::vector<TDBValue> Table::ReadLocator(PGresult* r) const {
  std::vector<TDBValue> locator;
  for (size_t i = 0; i < FLocator.size(); ++i)
    locator.push_back(Value(r, 0, static_cast<int>(i), FFields[FLocator[i]].DataType));
  return locator;
}

// Returns the new row's key as stored, defaults and serial values included, so the row can be
// fetched afterwards.
std::vector<TDBValue> Table::Insert(const TDBAssignments& values) {
  if (!CanModify()) throw EDatabaseError("Table '" + FDisplayName + "' has no primary key and cannot be modified");
  std::vector<SqlParam> params;
  std::string names, marks;
  for (const auto& [field, value] : values) {
    names += (names.empty() ? "" : ", ") + QuoteName(FFields.at(field).Name);
    if (value) {
      params.push_back({value, FFields[field].DataType});
      marks += (marks.empty() ? "" : ", ") + Param(params.size());
    } else {
      // Nulls are literal, so placeholders count only the values given.
      marks += (marks.empty() ? "" : ", ") + std::string("NULL");
    }
  }
  std::string sql =
      "INSERT INTO " + FQualified + (values.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + marks + ")");
  Result r = FConnection.Exec(sql + " RETURNING " + LocatorList(), params);
  // No row back: a trigger dropped it without an error.
  if (PQntuples(r.get()) == 0)
    throw EDatabaseError("The database did not store the new record in '" + FDisplayName + "'");
  return ReadLocator(r.get());
}

class Driver : public TDBDriver {
 public:
  std::string Name() const override { return "postgres"; }
  // Claims a name only when it is a connection string; any other name gets 0.
  int Claims(const std::string& name) const override { return IsConnectionString(name) ? 2 : 0; }
  std::unique_ptr<TDBConnection> Connect(const std::string& name) override {
    // The string is passed to libpq as C text, which a NUL byte would cut short.
    if (name.find('\0') != std::string::npos) throw EDatabaseError("A connection string cannot contain a NUL byte");
    return std::make_unique<Connection>(name);
  }
};

}  // namespace

// The only entry point: both the module entry and a static build reach the driver through the
// module's entry.
std::unique_ptr<TDBDriver> MakeDriver() { return std::make_unique<Driver>(); }

}  // namespace kel::postgres
