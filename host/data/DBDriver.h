// The interface between the data sets and a database library. A driver turns the few things a
// table needs (its fields and indexes, rows in index order a page at a time, a key search, an
// update and an insert) into the database's own language, always with bound values and quoted
// names. The host holds no database code of its own; drivers register themselves.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/base/Exceptions.h"
#include "host/base/Types.h"

namespace kel {

enum TFieldType : uint8_t { ftUnknown, ftString, ftInteger, ftMemo, ftBlob, ftGraphic };
KEL_ENUM(TFieldType, "ftUnknown", "ftString", "ftInteger", "ftMemo", "ftBlob", "ftGraphic");

// A value as stored: null, or its bytes (integers as decimal text, binary data as it is). The
// bytes never change once made, so a copy of a value shares them: the record, the page of rows it
// came from, the values kept for Cancel, the statement that writes it and a control that shows it
// hold one buffer, however large. A new value is a new buffer.
class TDBValue {
 public:
  TDBValue() = default;
  // Implicit, as an optional string's: null, and bytes.
  TDBValue(std::nullopt_t) {}
  TDBValue(std::string bytes) : FBytes(std::make_shared<const std::string>(std::move(bytes))) {}
  TDBValue(const char* bytes) : TDBValue(std::string(bytes)) {}
  explicit TDBValue(std::shared_ptr<const std::string> bytes) : FBytes(std::move(bytes)) {}

  bool has_value() const { return FBytes != nullptr; }
  explicit operator bool() const { return has_value(); }
  const std::string& operator*() const { return *FBytes; }
  const std::string* operator->() const { return FBytes.get(); }
  std::string value_or(const std::string& other) const { return FBytes ? *FBytes : other; }
  // The bytes themselves, for holding them beyond this value (null for null).
  const std::shared_ptr<const std::string>& Shared() const { return FBytes; }

  friend bool operator==(const TDBValue& a, const TDBValue& b) {
    return a.FBytes == b.FBytes || (a.FBytes && b.FBytes && *a.FBytes == *b.FBytes);
  }

 private:
  std::shared_ptr<const std::string> FBytes;
};

struct TDBFieldDef {
  std::string Name;
  TFieldType DataType = ftString;
  int Size = 0;  // the declared length of a string field, 0 when unbounded
  bool Required = false;
};

struct TDBIndexDef {
  std::string Name;
  std::vector<std::string> Fields;
  // Per field: the collation the index compares with, in the driver's terms (empty: the
  // column's own). A query in this index's order uses the same, so the index serves it.
  std::vector<std::string> Collations;
  bool Primary = false;
  bool Unique = false;
};

// One row: its field values in the order of the table's fields, and what the driver needs to
// find it again (a row id, or the primary key).
struct TDBRow {
  std::vector<TDBValue> Values;
  std::vector<TDBValue> Locator;
};

// The order of a scan: leading fields of an index (by position in the table's fields), with
// the index's collations. Rows that tie on them follow their locator.
struct TDBOrder {
  std::vector<size_t> Fields;
  std::vector<std::string> Collations;
};

using TDBAssignments = std::vector<std::pair<size_t, TDBValue>>;  // field position, new value

// One table of an open database.
class TDBTable {
 public:
  TDBTable() = default;
  virtual ~TDBTable() = default;
  TDBTable(const TDBTable&) = delete;
  TDBTable& operator=(const TDBTable&) = delete;
  virtual const std::vector<TDBFieldDef>& Fields() const = 0;
  virtual const std::vector<TDBIndexDef>& Indexes() const = 0;
  // False when rows cannot be told apart for writing (no row id and no primary key).
  virtual bool CanModify() const = 0;
  // Up to `limit` rows in `order`, strictly after `after` when given, from the start otherwise.
  // Rows without a locator cannot be told apart, so no scan can go on after one of them: such a
  // table gives all its rows from the start, and none after a row.
  virtual std::vector<TDBRow> Scan(const TDBOrder& order, const TDBRow* after, size_t limit) = 0;
  // The first row in `order` whose order fields equal `key` (one value per order field).
  virtual std::optional<TDBRow> Find(const TDBOrder& order, const std::vector<TDBValue>& key) = 0;
  // The row with this locator, as it is now.
  virtual std::optional<TDBRow> Fetch(const std::vector<TDBValue>& locator) = 0;
  // Returns the row's locator after the change (a changed key changes it); EDatabaseError when
  // no row has this locator any more.
  virtual std::vector<TDBValue> Update(const std::vector<TDBValue>& locator, const TDBAssignments& changes) = 0;
  // Returns the new row's locator; EDatabaseError when the database did not store the row.
  virtual std::vector<TDBValue> Insert(const TDBAssignments& values) = 0;
};

class TDBConnection {
 public:
  TDBConnection() = default;
  virtual ~TDBConnection() = default;
  TDBConnection(const TDBConnection&) = delete;
  TDBConnection& operator=(const TDBConnection&) = delete;
  // EDatabaseError when there is no such table.
  virtual std::unique_ptr<TDBTable> OpenTable(const std::string& TableName) = 0;
  // Runs statements that take no values (creating tables and indexes, for set-up tools).
  virtual void ExecSQL(const std::string& sql) = 0;
};

class TDBDriver {
 public:
  TDBDriver() = default;
  virtual ~TDBDriver() = default;
  TDBDriver(const TDBDriver&) = delete;
  TDBDriver& operator=(const TDBDriver&) = delete;
  virtual std::string Name() const = 0;
  // How well this driver understands a database name: 0 not at all, 1 as a fallback (a file
  // path), 2 as its own kind (a connection string of its form).
  virtual int Claims(const std::string& DatabaseName) const = 0;
  virtual std::unique_ptr<TDBConnection> Connect(const std::string& DatabaseName) = 0;
};

// A database server that did not answer in time (the message names the server, never its
// password), and a wait that the person cancelled. Neither says anything about what was typed.
KEL_EXCEPTION(EDatabaseTimeout, EDatabaseError);
KEL_EXCEPTION(EDatabaseCancelled, EDatabaseError);

// How a driver waits for its server's socket, so that no wait is unbounded and the windows stay
// usable meanwhile. The modal loop installs a waiter that keeps the active window painting and
// answering its Cancel button; without one the wait just blocks until the deadline.
enum class TDBWait : uint8_t { Ready, TimedOut, Cancelled };
using TDBWaiter = TDBWait (*)(int socket, bool forWriting, std::chrono::steady_clock::time_point deadline);
void SetDatabaseWaiter(TDBWaiter waiter);
TDBWait WaitForDatabase(int socket, bool forWriting, std::chrono::steady_clock::time_point deadline);
// Whether `socket` is ready within `timeout` (a poll; EINTR retried).
bool SocketReady(int socket, bool forWriting, std::chrono::milliseconds timeout);

// A database name as a message may show it: a connection string or URI without its password
// (and without whatever follows a password that cannot be told apart from it).
std::string DatabaseNameForMessages(const std::string& DatabaseName);
// The passwords a database name holds, as written and as decoded, for keeping them out of
// messages that quote it (a driver's library may quote a malformed name whole).
std::vector<std::string> PasswordsOf(const std::string& DatabaseName);
// `message` with every password of `DatabaseName` in it masked.
std::string WithoutPasswords(std::string message, const std::string& DatabaseName);

// Makes a driver available (a second driver with the same name replaces the first).
void RegisterDatabaseDriver(std::shared_ptr<TDBDriver> driver);
std::vector<std::string> DatabaseDriverNames();
// Connects through the driver that claims the name most; EDatabaseError when none does.
std::unique_ptr<TDBConnection> ConnectDatabase(const std::string& DatabaseName);

}  // namespace kel
