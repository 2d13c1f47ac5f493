#include "data/sqlite/SQLiteDriver.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <memory>

#include "data/SqlText.h"
#include "data/sqlite/DatabaseFile.h"
#include "host/base/SysUtils.h"
#include "host/objects/Strings.h"

namespace kel::sqlite {

namespace {

using data::IsInteger;
using data::QuoteName;
using data::SqlParam;

// How long a statement waits for another connection's lock before it reports the lock.
constexpr int kBusyTimeoutMs = 500;

// The field type from a column's declared type, by the same rules that give SQLite columns
// their affinity; a length in parentheses makes a bounded string.
TDBFieldDef FieldFromColumn(const std::string& name, const std::string& declared, bool notNull) {
  TDBFieldDef f;
  f.Name = name;
  f.Required = notNull;
  const std::string t = UpperCase(declared);
  auto has = [&](const char* word) { return t.find(word) != std::string::npos; };
  if (has("INT")) {
    f.DataType = ftInteger;
  } else if (has("GRAPHIC") || has("IMAGE") || has("PICTURE")) {
    f.DataType = ftGraphic;
  } else if (has("BLOB") || has("BINARY")) {
    f.DataType = ftBlob;
  } else if (has("CHAR")) {
    f.DataType = ftString;
    if (size_t open = t.find('('); open != std::string::npos)
      std::from_chars(t.data() + open + 1, t.data() + t.size(), f.Size);
  } else if (has("TEXT") || has("CLOB") || has("MEMO")) {
    f.DataType = ftMemo;
  } else {
    f.DataType = ftString;
  }
  return f;
}

struct TDbClose {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct TStmtFinalize {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using TDbHandle = std::unique_ptr<sqlite3, TDbClose>;
using TStmtHandle = std::unique_ptr<sqlite3_stmt, TStmtFinalize>;

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : FDb(db), FStmt(stmt) {}
  ~Statement() {
    // Back to a clean state for the next use; the statement itself stays prepared.
    sqlite3_reset(FStmt);
    sqlite3_clear_bindings(FStmt);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The value's bytes are bound where they are, not copied: the statement holds the value (and
  // so its bytes) until it is reset.
  void Bind(int n, const TDBValue& v, TFieldType type) {
    int rc;
    if (v) FBound.push_back(v);
    if (!v) {
      rc = sqlite3_bind_null(FStmt, n);
    } else if (type == ftInteger && IsInteger(*v)) {
      int64_t i = 0;
      std::from_chars(v->data(), v->data() + v->size(), i);
      rc = sqlite3_bind_int64(FStmt, n, i);
    } else if (type == ftBlob || type == ftGraphic) {
      rc = sqlite3_bind_blob64(FStmt, n, v->data(), v->size(), SQLITE_STATIC);
    } else {
      // With its length: a NUL byte is part of the value, never its end.
      rc = sqlite3_bind_text64(FStmt, n, v->data(), v->size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK) throw EDatabaseError(sqlite3_errmsg(FDb));
  }
  // True with a row, false at the end.
  bool Step() {
    const int rc = sqlite3_step(FStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw EDatabaseError(sqlite3_errmsg(FDb));
  }
  TDBValue Column(int i) const {
    switch (sqlite3_column_type(FStmt, i)) {
      case SQLITE_NULL:
        return std::nullopt;
      case SQLITE_INTEGER:
        return std::to_string(sqlite3_column_int64(FStmt, i));
      case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(FStmt, i);
        return std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(FStmt, i)));
      }
      default: {
        const unsigned char* p = sqlite3_column_text(FStmt, i);
        return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(FStmt, i)));
      }
    }
  }
  std::string Text(int i) const {
    const unsigned char* p = sqlite3_column_text(FStmt, i);
    return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
  }
  int64_t Integer(int i) const { return sqlite3_column_int64(FStmt, i); }

 private:
  sqlite3* FDb;
  sqlite3_stmt* FStmt;
  std::vector<TDBValue> FBound;  // released after the destructor's reset
};

// Reads the text and binary values of some columns of one table straight from their rows into
// the values' own buffers, a page at a time, through one handle per column that moves from row
// to row. A query would first copy each value whole into a buffer of the database library's, so
// that a large memo were held twice while it is read.
class ValueReader {
 public:
  ValueReader(sqlite3* db, const std::string& table, const std::vector<TDBFieldDef>& fields)
      : FDb(db), FTable(table), FFields(fields), FHandles(fields.size(), nullptr) {}
  ~ValueReader() {
    for (sqlite3_blob* h : FHandles)
      if (h) sqlite3_blob_close(h);
  }
  ValueReader(const ValueReader&) = delete;
  ValueReader& operator=(const ValueReader&) = delete;

  TDBValue Read(size_t field, int64_t rowId) {
    sqlite3_blob*& h = FHandles[field];
    int rc = h ? sqlite3_blob_reopen(h, rowId)
               : sqlite3_blob_open(FDb, "main", FTable.c_str(), FFields[field].Name.c_str(), rowId, 0, &h);
    if (rc != SQLITE_OK) {
      const std::string message = sqlite3_errmsg(FDb);
      if (h) sqlite3_blob_close(h);
      h = nullptr;
      throw EDatabaseError(message);
    }
    std::string bytes(static_cast<size_t>(sqlite3_blob_bytes(h)), '\0');
    if (!bytes.empty() && sqlite3_blob_read(h, bytes.data(), static_cast<int>(bytes.size()), 0) != SQLITE_OK)
      throw EDatabaseError(sqlite3_errmsg(FDb));
    return bytes;
  }

 private:
  sqlite3* FDb;
  const std::string& FTable;
  const std::vector<TDBFieldDef>& FFields;
  std::vector<sqlite3_blob*> FHandles;
};

class Connection;

class Table : public TDBTable {
 public:
  Table(Connection& c, std::string name);
  const std::vector<TDBFieldDef>& Fields() const override { return FFields; }
  const std::vector<TDBIndexDef>& Indexes() const override { return FIndexes; }
  bool CanModify() const override { return !FLocator.empty(); }
  std::vector<TDBRow> Scan(const TDBOrder& order, const TDBRow* after, size_t limit) override;
  std::optional<TDBRow> Find(const TDBOrder& order, const std::vector<TDBValue>& key) override;
  std::optional<TDBRow> Fetch(const std::vector<TDBValue>& locator) override;
  std::vector<TDBValue> Update(const std::vector<TDBValue>& locator, const TDBAssignments& changes) override;
  std::vector<TDBValue> Insert(const TDBAssignments& values) override;

 private:
  std::string Select() const;
  std::string OrderExpr(const TDBOrder& order, size_t i) const;
  std::string OrderBy(const TDBOrder& order) const;
  TFieldType LocatorType(size_t i) const { return FRowId ? ftInteger : FFields[FLocator[i]].DataType; }
  TDBRow ReadRow(const Statement& s, ValueReader& reader) const;
  std::string LocatorList() const;
  std::vector<TDBValue> ReadLocator(const Statement& s) const;
  std::vector<TDBRow> Query(const std::string& sql, const std::vector<SqlParam>& params, size_t limit);
  Connection& FConnection;
  std::string FName;
  std::vector<TDBFieldDef> FFields;
  std::vector<TDBIndexDef> FIndexes;
  bool FRowId = false;
  std::vector<size_t> FLocator;  // the primary key's fields when there is no row id
  std::vector<std::string> FLocatorExprs;
  // Memo and binary fields of a table with row ids in a UTF-8 database: their text and binary
  // values are read from the row by a ValueReader; the query gives their type, and any other
  // value (a number, in a column without a declared type) as usual. FColumn is where each
  // field's columns start in the query, FLocatorColumn where the locator's do.
  std::vector<bool> FRead;
  std::vector<bool> FKey;  // the fields of the primary key
  std::vector<int> FColumn;
  int FLocatorColumn = 0;
};

class Connection : public TDBConnection {
 public:
  explicit Connection(const std::string& name) {
    // A file is created only when a "file:" name asks for it with mode=rwc.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (name.rfind("file:", 0) == 0 && name.find("mode=rwc") != std::string::npos) flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    FDb.reset(db);  // closed even when opening failed
    if (rc != SQLITE_OK) {
      std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
      throw EDatabaseError("Cannot open the database '" + DatabaseNameForMessages(name) + "': " + message);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
  }
  std::unique_ptr<TDBTable> OpenTable(const std::string& name) override { return std::make_unique<Table>(*this, name); }

  void ExecSQL(const std::string& sql) override {
    char* error = nullptr;
    if (sqlite3_exec(Db(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errmsg(Db());
      sqlite3_free(error);
      throw EDatabaseError(message);
    }
  }
  // A prepared statement for the text, prepared once per connection.
  Statement Prepare(const std::string& sql) {
    auto it = FStatements.find(sql);
    if (it == FStatements.end()) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v3(Db(), sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                             nullptr) != SQLITE_OK)
        throw EDatabaseError(sqlite3_errmsg(Db()));
      it = FStatements.emplace(sql, TStmtHandle(stmt)).first;
    }
    return Statement(Db(), it->second.get());
  }
  bool Prepares(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    const bool ok = sqlite3_prepare_v2(Db(), sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) == SQLITE_OK;
    TStmtHandle finalize(stmt);
    return ok;
  }
  sqlite3* Db() const { return FDb.get(); }

 private:
  TDbHandle FDb;  // declared first, so the statements are finalized before it closes
  std::map<std::string, TStmtHandle> FStatements;
};

Table::Table(Connection& c, std::string name) : FConnection(c), FName(std::move(name)) {
  bool view = false;
  {
    Statement s =
        c.Prepare("SELECT name, type FROM sqlite_schema WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE");
    s.Bind(1, FName, ftString);
    if (!s.Step()) throw EDatabaseError("Table '" + FName + "' does not exist");
    FName = s.Text(0);
    view = s.Text(1) == "view";
  }
  std::vector<std::pair<int, size_t>> primary;  // position in the key, field
  {
    Statement s = c.Prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)");
    s.Bind(1, FName, ftString);
    while (s.Step()) {
      FFields.push_back(FieldFromColumn(s.Text(0), s.Text(1), s.Text(2) == "1"));
      if (int pk = std::stoi(s.Text(3)); pk > 0) primary.emplace_back(pk, FFields.size() - 1);
    }
  }
  std::sort(primary.begin(), primary.end());
  FKey.assign(FFields.size(), false);
  for (auto& [pos, field] : primary) FKey[field] = true;
  bool primaryIndexListed = false;
  {
    Statement list = c.Prepare("SELECT name, \"unique\", origin FROM pragma_index_list(?1)");
    list.Bind(1, FName, ftString);
    std::vector<TDBIndexDef> found;
    while (list.Step()) {
      TDBIndexDef index;
      index.Name = list.Text(0);
      index.Unique = list.Text(1) == "1";
      index.Primary = list.Text(2) == "pk";
      primaryIndexListed |= index.Primary;
      found.push_back(index);
    }
    for (TDBIndexDef& index : found) {
      Statement cols = c.Prepare("SELECT name, coll FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno");
      cols.Bind(1, index.Name, ftString);
      bool onColumns = true;
      while (cols.Step()) {
        if (!cols.Column(0)) onColumns = false;  // an expression: not an index of fields
        index.Fields.push_back(cols.Text(0));
        index.Collations.push_back(UpperCase(cols.Text(1)));
      }
      if (onColumns && !index.Fields.empty()) FIndexes.push_back(std::move(index));
    }
  }
  // An INTEGER PRIMARY KEY is the row id itself and has no index of its own in the list.
  if (!primary.empty() && !primaryIndexListed) {
    TDBIndexDef pk;
    pk.Name = "PRIMARY";
    pk.Primary = pk.Unique = true;
    for (auto& [pos, field] : primary) pk.Fields.push_back(FFields[field].Name), pk.Collations.push_back("BINARY");
    FIndexes.insert(FIndexes.begin(), pk);
  }
  // A view may still name a rowid, but it reads as null and tells no rows apart. A column may
  // take one of the row id's names: then another of them reaches it.
  std::string rowId;
  for (const char* alias : {"rowid", "_rowid_", "oid"})
    if (rowId.empty() && std::none_of(FFields.begin(), FFields.end(), [&](auto& f) { return SameText(f.Name, alias); }))
      rowId = alias;
  FRowId = !view && !rowId.empty() && c.Prepares("SELECT " + rowId + " FROM " + QuoteName(FName) + " LIMIT 0");
  if (FRowId) {
    FLocator = {0};
    FLocatorExprs = {rowId};
  } else {
    for (auto& [pos, field] : primary)
      FLocator.push_back(field), FLocatorExprs.push_back(QuoteName(FFields[field].Name));
  }
  bool utf8 = false;
  {
    Statement s = c.Prepare("PRAGMA encoding");
    utf8 = s.Step() && s.Text(0) == "UTF-8";  // else text is stored in another form than it is read
  }
  int column = 0;
  for (const TDBFieldDef& f : FFields) {
    const bool read = FRowId && utf8 && (f.DataType == ftMemo || f.DataType == ftBlob || f.DataType == ftGraphic);
    FRead.push_back(read);
    FColumn.push_back(column);
    column += read ? 2 : 1;
  }
  FLocatorColumn = column;
}

std::string Table::Select() const {
  std::string sql = "SELECT ";
  for (size_t i = 0; i < FFields.size(); ++i) {
    const std::string name = QuoteName(FFields[i].Name);
    // typeof() and a value left out leave the value unread.
    if (FRead[i])
      sql +=
          "typeof(" + name + "), CASE WHEN typeof(" + name + ") IN ('text', 'blob') THEN NULL ELSE " + name + " END, ";
    else
      sql += name + ", ";
  }
  for (const std::string& e : FLocatorExprs) sql += e + ", ";
  if (FFields.empty() && FLocatorExprs.empty()) sql += "NULL, ";
  sql.resize(sql.size() - 2);
  return sql + " FROM " + QuoteName(FName);
}

std::string Table::OrderExpr(const TDBOrder& order, size_t i) const {
  std::string e = QuoteName(FFields.at(order.Fields[i]).Name);
  const std::string& coll = i < order.Collations.size() ? order.Collations[i] : std::string();
  if (!coll.empty()) e += " COLLATE " + QuoteName(coll);
  return e;
}

std::string Table::OrderBy(const TDBOrder& order) const {
  std::string sql;
  for (size_t i = 0; i < order.Fields.size(); ++i) sql += (sql.empty() ? "" : ", ") + OrderExpr(order, i);
  for (const std::string& e : FLocatorExprs) sql += (sql.empty() ? "" : ", ") + e;
  return sql.empty() ? std::string() : " ORDER BY " + sql;
}

TDBRow Table::ReadRow(const Statement& s, ValueReader& reader) const {
  TDBRow row;
  row.Values.reserve(FFields.size());
  for (size_t i = 0; i < FFields.size(); ++i) {
    if (!FRead[i]) {
      row.Values.push_back(s.Column(FColumn[i]));
      continue;
    }
    const std::string type = s.Text(FColumn[i]);
    if (type == "text" || type == "blob")
      row.Values.push_back(reader.Read(i, s.Integer(FLocatorColumn)));
    else
      row.Values.push_back(s.Column(FColumn[i] + 1));
  }
  for (size_t i = 0; i < FLocatorExprs.size(); ++i)
    row.Locator.push_back(s.Column(FLocatorColumn + static_cast<int>(i)));
  return row;
}

std::vector<TDBRow> Table::Query(const std::string& sql, const std::vector<SqlParam>& params, size_t limit) {
  Statement s = FConnection.Prepare(sql);
  for (size_t i = 0; i < params.size(); ++i) s.Bind(static_cast<int>(i + 1), params[i].Value, params[i].Type);
  ValueReader reader(FConnection.Db(), FName, FFields);
  std::vector<TDBRow> rows;
  while (rows.size() < limit && s.Step()) rows.push_back(ReadRow(s, reader));
  return rows;
}

std::vector<TDBRow> Table::Scan(const TDBOrder& order, const TDBRow* after, size_t limit) {
  // A view has no row id: its rows cannot be told apart, so they all come at once.
  if (FLocatorExprs.empty()) {
    if (after) return {};
    return Query(Select() + OrderBy(order), {}, std::numeric_limits<size_t>::max());
  }
  std::vector<SqlParam> params;
  std::string sql = Select();
  if (after) {
    std::vector<std::pair<std::string, TFieldType>> locator;
    for (size_t i = 0; i < FLocatorExprs.size(); ++i) locator.emplace_back(FLocatorExprs[i], LocatorType(i));
    const auto terms = data::TermsAfter(
        order, *after, FFields, [&](size_t i) { return OrderExpr(order, i); }, locator);
    data::SqlDialect d{true, [](size_t n) { return "?" + std::to_string(n); }};
    if (FRowId) {
      // A value read as text has lost its storage class (a number in a column without a declared
      // type, a real cut to 15 digits), and SQLite orders every number before any text. So the
      // row is compared with the values stored in the row it follows, found by its row id; its
      // values as read stand in should that row be gone.
      std::vector<std::string> stored;
      for (const data::SqlTerm& t : terms)
        if (t.Value) stored.push_back(t.Expr);
      const std::string anchor = "?" + std::to_string(stored.size() + 1);
      d.Placeholder = [&](size_t n) {
        return "COALESCE((SELECT " + stored.at(n - 1) + " FROM " + QuoteName(FName) + " WHERE " + FLocatorExprs[0] +
               " = " + anchor + "), ?" + std::to_string(n) + ")";
      };
      sql += " WHERE " + data::AfterCondition(d, terms, params);
      params.push_back({after->Locator.at(0).value_or(""), ftInteger});
    } else {
      sql += " WHERE " + data::AfterCondition(d, terms, params);
    }
  }
  sql += OrderBy(order) + " LIMIT " + std::to_string(limit);
  return Query(sql, params, limit);
}

std::optional<TDBRow> Table::Find(const TDBOrder& order, const std::vector<TDBValue>& key) {
  std::vector<SqlParam> params;
  std::string where;
  for (size_t i = 0; i < order.Fields.size(); ++i) {
    params.push_back({key.at(i).value_or(""), FFields[order.Fields[i]].DataType});
    where += (i ? " AND " : "") + OrderExpr(order, i) + " = ?" + std::to_string(i + 1);
  }
  auto rows = Query(Select() + " WHERE " + where + OrderBy(order) + " LIMIT 1", params, 1);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

std::optional<TDBRow> Table::Fetch(const std::vector<TDBValue>& locator) {
  if (FLocatorExprs.empty()) return std::nullopt;
  std::vector<SqlParam> params;
  std::string where;
  for (size_t i = 0; i < FLocatorExprs.size(); ++i) {
    where += (i ? " AND " : "") + FLocatorExprs[i] + " = ?" + std::to_string(i + 1);
    params.push_back({locator.at(i).value_or(""), LocatorType(i)});
  }
  auto rows = Query(Select() + " WHERE " + where, params, 1);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

std::vector<TDBValue> Table::Update(const std::vector<TDBValue>& locator, const TDBAssignments& changes) {
  if (!CanModify()) throw EDatabaseError("Table '" + FName + "' cannot be modified");
  if (changes.empty()) return locator;
  std::string sql = "UPDATE " + QuoteName(FName) + " SET ";
  for (size_t i = 0; i < changes.size(); ++i)
    sql += (i ? ", " : "") + QuoteName(FFields.at(changes[i].first).Name) + " = ?" + std::to_string(i + 1);
  std::string where;
  for (size_t i = 0; i < FLocatorExprs.size(); ++i)
    where += (i ? " AND " : "") + FLocatorExprs[i] + " = ?" + std::to_string(changes.size() + i + 1);
  // The locator as it is afterwards: assigning the key (or an INTEGER PRIMARY KEY, which is the
  // row id) moves the row. Returning it costs the database a copy of the whole new row, so an
  // update that assigns no key field keeps the locator and counts the row it changed instead.
  const bool moves = std::any_of(changes.begin(), changes.end(), [&](auto& c) { return FKey.at(c.first); });
  Statement s = FConnection.Prepare(sql + " WHERE " + where + (moves ? " RETURNING " + LocatorList() : ""));
  int n = 1;
  for (auto& [field, value] : changes) s.Bind(n++, value, FFields[field].DataType);
  for (size_t i = 0; i < locator.size(); ++i) s.Bind(n++, locator[i], LocatorType(i));
  const bool row = s.Step();
  if (moves ? !row : sqlite3_changes(FConnection.Db()) == 0)
    throw EDatabaseError("The record was changed or deleted by another user");
  return moves ? ReadLocator(s) : locator;
}

std::vector<TDBValue> Table::Insert(const TDBAssignments& values) {
  if (!CanModify()) throw EDatabaseError("Table '" + FName + "' cannot be modified");
  std::string sql = "INSERT INTO " + QuoteName(FName);
  if (values.empty()) {
    sql += " DEFAULT VALUES";
  } else {
    std::string names, marks;
    for (size_t i = 0; i < values.size(); ++i) {
      names += (i ? ", " : "") + QuoteName(FFields.at(values[i].first).Name);
      marks += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    sql += " (" + names + ") VALUES (" + marks + ")";
  }
  // The stored row's locator, defaults included. No row back means a trigger dropped it. A row
  // id needs no returned row (which would cost the database a copy of the whole new row): it is
  // the last one inserted, and the count of rows inserted tells a dropped row.
  Statement s = FConnection.Prepare(sql + (FRowId ? "" : " RETURNING " + LocatorList()));
  int n = 1;
  for (auto& [field, value] : values) s.Bind(n++, value, FFields[field].DataType);
  const bool row = s.Step();
  if (FRowId ? sqlite3_changes(FConnection.Db()) == 0 : !row)
    throw EDatabaseError("The database did not store the new record in '" + FName + "'");
  if (FRowId) return {std::to_string(sqlite3_last_insert_rowid(FConnection.Db()))};
  return ReadLocator(s);
}

std::string Table::LocatorList() const {
  std::string list;
  for (const std::string& e : FLocatorExprs) list += (list.empty() ? "" : ", ") + e;
  return list;
}

std::vector<TDBValue> Table::ReadLocator(const Statement& s) const {
  std::vector<TDBValue> locator;
  for (size_t i = 0; i < FLocatorExprs.size(); ++i) locator.push_back(s.Column(static_cast<int>(i)));
  return locator;
}

class Driver : public TDBDriver {
 public:
  std::string Name() const override { return "sqlite"; }
  int Claims(const std::string& name) const override { return ClaimsDatabaseFile(name); }
  std::unique_ptr<TDBConnection> Connect(const std::string& name) override {
    if (name.find('\0') != std::string::npos) throw EDatabaseError("A database name cannot contain a NUL byte");
    return std::make_unique<Connection>(name);
  }
};

}  // namespace

std::unique_ptr<TDBDriver> MakeDriver() { return std::make_unique<Driver>(); }

}  // namespace kel::sqlite
