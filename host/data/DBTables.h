// Tables: a data set over one table of a database, read in the order of one of its indexes a
// page at a time, with a key search on that index.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/data/DB.h"

namespace kel {

class TTable : public TDataSet {
  KEL_CLASS(TTable)
 public:
  explicit TTable(TComponent* AOwner);
  ~TTable() override;

  // Which database: a file path or a connection string, as the installed drivers understand.
  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string& v);
  const std::string& TableName() const { return FTableName; }
  void SetTableName(const std::string& v);
  // The current index, by its fields separated by ';'; empty means the primary key. It must
  // match an index of the table (its fields, or their leading part).
  const std::string& IndexFieldNames() const { return FIndexFieldNames; }
  void SetIndexFieldNames(const std::string& v);

  // Searches the current index for the row whose leading index fields equal KeyValues and
  // makes it the current record; False, without moving, when there is none.
  bool FindKey(const std::vector<std::string>& KeyValues);
  bool CanModify() const override;
  // The indexes of the open table.
  std::vector<TDBIndexDef> IndexDefs() const;
  // The names of the table's fields; opens a connection to read them while closed.
  std::vector<std::string> GetFieldNames() const override;
  using TDataSet::GetFieldNames;

  // Rows read per round trip while browsing.
  static constexpr size_t PageSize = 64;

 protected:
  std::vector<TDBFieldDef> InternalOpen() override;
  void InternalClose() override;
  bool InternalFirst(TDBRow& Row) override;
  bool InternalNext(TDBRow& Row) override;
  void InternalPost(TDBRow& Row, const TDBAssignments& Changes, bool Inserting) override;

 private:
  void CheckInactive(const char* what) const;
  TDBOrder ResolveOrder(const std::string& indexFieldNames) const;
  void RestartPageAt(const TDBRow& row);
  std::string FDatabaseName, FTableName, FIndexFieldNames;
  std::unique_ptr<TDBConnection> FConnection;
  std::unique_ptr<TDBTable> FTable;
  TDBOrder FOrder;
  std::vector<TDBRow> FPage;
  size_t FPagePos = 0;
  bool FPageIsLast = false;
};

}  // namespace kel
