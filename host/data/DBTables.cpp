/*
 * Implements TTable, a data set over one table reached through whichever driver claims
 * DatabaseName. Opening connects, opens the table and turns IndexFieldNames into a scan order.
 * Rows then arrive a page at a time: FPage holds the page, FPagePos the current row in it, and
 * FPageIsLast whether another Scan could add rows. After a post, a key search or a change of
 * order, RestartPageAt replaces the page with the current row so the next page is scanned on from
 * it in the current order.
 */
#include "host/data/DBTables.h"

#include <algorithm>
#include <limits>

namespace kel {

namespace {

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Splits on ';', trims blanks and tabs and drops empty names: " A ; ;B" gives {"A", "B"}, and an
// empty string gives none.
std::vector<std::string> SplitFieldNames(const std::string& names) {
  std::vector<std::string> out;
  size_t start = 0;
  // The "<=" lets the part after the last ';' be read as well.
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == std::string::npos) end = names.size();
    if (std::string name = Trim(names.substr(start, end - start)); !name.empty()) out.push_back(name);
    start = end + 1;
  }
  return out;
}

}  // namespace

KEL_DEFINE_CLASS(TTable, TDataSet, Property("DatabaseName", &TTable::DatabaseName, &TTable::SetDatabaseName),
                 Property("TableName", &TTable::TableName, &TTable::SetTableName),
                 Property("IndexFieldNames", &TTable::IndexFieldNames, &TTable::SetIndexFieldNames))

TTable::TTable(TComponent* AOwner) : TDataSet(AOwner) {}

// Virtual calls from the base destructor would not reach this class's InternalClose, so closing
// here releases the driver's table and connection while this object still exists.
TTable::~TTable() { Close(); }

void TTable::CheckInactive(const char* what) const {
  if (Active()) throw EDatabaseError(std::string("Cannot change ") + what + " of an open table");
}

void TTable::SetDatabaseName(const std::string& v) {
  if (v == FDatabaseName) return;
  CheckInactive("the database");
  FDatabaseName = v;
}

void TTable::SetTableName(const std::string& v) {
  if (v == FTableName) return;
  CheckInactive("the table name");
  FTableName = v;
}

void TTable::SetIndexFieldNames(const std::string& v) {
  if (v == FIndexFieldNames) return;
  // While closed the names are only stored; they are checked at the next Open.
  if (!Active()) {
    FIndexFieldNames = v;
    return;
  }
  // A pending edit is posted or cancelled before the order changes, since the page it belongs to
  // is replaced below.
  CheckBrowseMode();
  TDBOrder order = ResolveOrder(v);  // raises, keeping the old index, when no index matches
  FIndexFieldNames = v;
  FOrder = std::move(order);
  // The current record stays, and the next Next scans on from it in the new order.
  if (HasRecord()) RestartPageAt(CurrentRow());
}

TDBOrder TTable::ResolveOrder(const std::string& indexFieldNames) const {
  const auto& fields = FTable->Fields();
  auto position = [&](const std::string& name) -> size_t {
    for (size_t i = 0; i < fields.size(); ++i)
      if (SameText(fields[i].Name, name)) return i;
    throw EDatabaseError("Table '" + FTableName + "' has no field '" + name + "'");
  };
  const std::vector<std::string> names = SplitFieldNames(indexFieldNames);
  const TDBIndexDef* best = nullptr;
  for (const TDBIndexDef& index : FTable->Indexes()) {
    // With no names a primary index gives the order; if several are listed, the last one found is
    // kept.
    if (names.empty()) {
      if (index.Primary) best = &index;
      continue;
    }
    // With names {"B"}, an index on (B, C) qualifies, but an index on B alone is taken over it
    // whichever comes first.
    if (index.Fields.size() < names.size()) continue;
    bool prefix = true;
    for (size_t i = 0; i < names.size() && prefix; ++i) prefix = SameText(index.Fields[i], names[i]);
    // An index on exactly these fields is preferred to a longer one that starts with them.
    if (prefix && (!best || (index.Fields.size() == names.size() && best->Fields.size() != names.size())))
      best = &index;
  }
  TDBOrder order;
  if (!best) {
    if (names.empty()) return order;                       // no primary key: the order rows were stored in
    for (const std::string& name : names) position(name);  // a missing field says so first
    throw EDatabaseError("Table '" + FTableName + "' has no index on '" + indexFieldNames + "'");
  }
  // Only as many leading index fields as names were given: {"B"} on index (B, C) scans by B alone,
  // ties following the locator; with no names the whole primary key is used.
  const size_t count = names.empty() ? best->Fields.size() : names.size();
  for (size_t i = 0; i < count; ++i) {
    order.Fields.push_back(position(best->Fields[i]));
    // A missing collation becomes empty, meaning the column's own.
    order.Collations.push_back(i < best->Collations.size() ? best->Collations[i] : std::string());
  }
  return order;
}

std::vector<TDBFieldDef> TTable::InternalOpen() {
  if (FTableName.empty()) throw EDatabaseError("No table name given");
  try {
    FConnection = ConnectDatabase(FDatabaseName);
    FTable = FConnection->OpenTable(FTableName);
    FOrder = ResolveOrder(FIndexFieldNames);
  } catch (...) {
    FTable.reset();
    FConnection.reset();
    throw;
  }
  return FTable->Fields();
}

void TTable::InternalClose() {
  FPage.clear();
  FTable.reset();
  FConnection.reset();
}

bool TTable::InternalFirst(TDBRow& Row) {
  FPage = FTable->Scan(FOrder, nullptr, PageSize);
  FPagePos = 0;
  // A short first page means the table has no more rows, so InternalNext will not scan again.
  FPageIsLast = FPage.size() < PageSize;
  if (FPage.empty()) return false;
  Row = FPage.front();
  return true;
}

bool TTable::InternalNext(TDBRow& Row) {
  // At the page's end the next page is scanned strictly after its last row, which is the current
  // one.
  if (FPagePos + 1 >= FPage.size()) {
    if (FPageIsLast || FPage.empty()) return false;
    std::vector<TDBRow> page = FTable->Scan(FOrder, &FPage[FPagePos], PageSize);
    // An empty next page means the previous page ended exactly on the last row.
    if (page.empty()) {
      FPageIsLast = true;
      return false;
    }
    FPageIsLast = page.size() < PageSize;
    FPage = std::move(page);
    FPagePos = 0;
  } else {
    ++FPagePos;
  }
  Row = FPage[FPagePos];
  return true;
}

void TTable::RestartPageAt(const TDBRow& row) {
  // A page holding only this row, so the next Scan starts right after it.
  FPage.assign(1, row);
  FPagePos = 0;
  FPageIsLast = false;
  if (!row.Locator.empty()) return;
  // Nothing tells this table's rows apart, so no page can go on from one: all of them come at
  // once (as for the first page), and browsing goes on from this row's place among them.
  std::vector<TDBRow> all = FTable->Scan(FOrder, nullptr, std::numeric_limits<size_t>::max());
  // Rows without a locator are matched by their values, the only thing to go on.
  const auto at = std::find_if(all.begin(), all.end(), [&](const TDBRow& r) { return r.Values == row.Values; });
  FPageIsLast = true;
  if (at == all.end()) return;  // changed since: it is the only row left to show
  FPagePos = static_cast<size_t>(at - all.begin());
  FPage = std::move(all);
}

void TTable::InternalPost(TDBRow& Row, const TDBAssignments& Changes, bool Inserting) {
  // Update may answer a new locator when a key changed; Fetch then reads the row as the database
  // stored it.
  std::vector<TDBValue> locator = Inserting ? FTable->Insert(Changes) : FTable->Update(Row.Locator, Changes);
  if (auto stored = FTable->Fetch(locator))
    Row = std::move(*stored);
  else
    Row.Locator = std::move(locator);
  // Browsing goes on from the posted row's place in the current order.
  RestartPageAt(Row);
}

bool TTable::FindKey(const std::vector<std::string>& KeyValues) {
  // A pending edit is finished before the record moves.
  CheckBrowseMode();
  if (FOrder.Fields.empty()) throw EDatabaseError("Table '" + FTableName + "' has no primary key to search");
  if (KeyValues.empty() || KeyValues.size() > FOrder.Fields.size())
    throw EDatabaseError("FindKey needs 1 to " + std::to_string(FOrder.Fields.size()) + " key values");
  TDBOrder order = FOrder;
  // The search uses the leading fields only: with order (A, B), FindKey({"x"}) matches on A alone
  // and takes the first such row in that order.
  order.Fields.resize(KeyValues.size());
  order.Collations.resize(KeyValues.size());
  std::optional<TDBRow> row = FTable->Find(order, std::vector<TDBValue>(KeyValues.begin(), KeyValues.end()));
  if (!row) return false;
  // The page is set before SetCurrentRow tells the links, so browsing from the found row goes on
  // after it.
  RestartPageAt(*row);
  SetCurrentRow(std::move(*row));
  return true;
}

// Also needs the driver to be able to tell rows apart for writing.
bool TTable::CanModify() const { return Active() && FTable && FTable->CanModify(); }

std::vector<TDBIndexDef> TTable::IndexDefs() const {
  CheckActive();
  return FTable->Indexes();
}

std::vector<std::string> TTable::GetFieldNames() const {
  if (Active()) return TDataSet::GetFieldNames();
  if (FTableName.empty()) return {};
  // While closed, a connection and table are opened just for their field definitions and dropped
  // on return; errors from connecting or a missing table propagate to the caller.
  std::unique_ptr<TDBConnection> connection = ConnectDatabase(FDatabaseName);
  std::unique_ptr<TDBTable> table = connection->OpenTable(FTableName);
  std::vector<std::string> names;
  for (const TDBFieldDef& f : table->Fields()) names.push_back(f.Name);
  return names;
}

}  // namespace kel
