// Data access: data sets with their fields and states, data sources that connect them to
// controls, and the data links through which a control follows one field of the current record.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/data/DBDriver.h"
#include "host/graphics/Graphics.h"

namespace kel {

class TDataSet;
class TDataSource;
class TDataLink;
class TStrings;

enum TDataSetState : uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert };
KEL_ENUM(TDataSetState, "dsInactive", "dsBrowse", "dsEdit", "dsInsert");

// What a data set tells the links of its data sources.
enum class TDataEvent : uint8_t { FieldChange, RecordChange, DataSetChange, UpdateState, UpdateRecord };

// One field of a data set's current record; made when the data set opens, freed when it closes.
class TField : public TPersistent {
  KEL_CLASS(TField)
 public:
  TField(TDataSet& DataSet, size_t Index, TDBFieldDef Def);

  TDataSet* DataSet() const { return &FDataSet; }
  const std::string& FieldName() const { return FDef.Name; }
  TFieldType DataType() const { return FDef.DataType; }
  int Size() const { return FDef.Size; }
  int Index() const { return static_cast<int>(FIndex); }
  bool IsBlob() const { return FDef.DataType == ftMemo || FDef.DataType == ftBlob || FDef.DataType == ftGraphic; }

  bool IsNull() const;
  // Null reads as an empty string and as 0.
  std::string AsString() const;
  // The value itself, its bytes shared with the record rather than copied (null without a record).
  TDBValue Value() const;
  void SetAsString(const std::string& v);
  void SetAsString(std::string&& v);  // the same, the string moved into the record
  int64_t AsInteger() const;          // EConvertError when the value is no integer
  void SetAsInteger(int64_t v);
  void Clear();  // makes the value null

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  // Not read-only, and the data set can change its rows.
  bool CanModify() const;

 private:
  void SetValue(TDBValue v);
  TDataSet& FDataSet;
  size_t FIndex;
  TDBFieldDef FDef;
  bool FReadOnly = false;
};

// A set of rows with a current record. Descendants reach the rows; this class keeps the
// record, the state and the fields, and tells the data sources about every change.
class TDataSet : public TComponent {
  KEL_CLASS(TDataSet)
 public:
  explicit TDataSet(TComponent* AOwner);
  ~TDataSet() override;

  // Opening or closing; a form file's Active = True opens once loading is over.
  bool Active() const { return FState != dsInactive; }
  void SetActive(bool v);
  void Open();
  void Close();
  TDataSetState State() const { return FState; }

  void First();
  void Next();
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  bool IsEmpty() const { return Active() && !FHasRecord; }

  // Edit puts the current record into edit state (an empty data set inserts instead); Insert
  // starts a new record; Post writes what changed; Cancel drops it. Post and Cancel return to
  // browse state.
  void Edit();
  void Insert();
  void Post();
  void Cancel();
  // Posts a record being edited when something changed, cancels it otherwise.
  void CheckBrowseMode();
  // The links of the data sources write their controls' changes into the record.
  void UpdateRecord();
  virtual bool CanModify() const { return Active(); }

  int FieldCount() const { return static_cast<int>(FFields.size()); }
  TField* Fields(int Index) const { return FFields.at(static_cast<size_t>(Index)).get(); }
  TField* FindField(const std::string& FieldName) const;    // case-insensitive; null when absent
  TField* FieldByName(const std::string& FieldName) const;  // EDatabaseError when absent
  // The names of the fields, opening nothing: descendants that know their fields while closed
  // (a table reads them from the database) list them then too.
  virtual std::vector<std::string> GetFieldNames() const;
  void GetFieldNames(TStrings* List) const;

 protected:
  // Opens the rows and answers the fields; the cursor is then before the first row.
  virtual std::vector<TDBFieldDef> InternalOpen() = 0;
  virtual void InternalClose() = 0;
  // The first row (false when there is none) and the one after the current (false at the end).
  virtual bool InternalFirst(TDBRow& Row) = 0;
  virtual bool InternalNext(TDBRow& Row) = 0;
  // Writes a changed or new record; Row becomes the row as stored.
  virtual void InternalPost(TDBRow& Row, const TDBAssignments& Changes, bool Inserting) = 0;

  // Makes `Row` the current record (a key search found it) and tells the links.
  void SetCurrentRow(TDBRow Row);
  const TDBRow& CurrentRow() const { return FRecord; }
  bool HasRecord() const { return FHasRecord; }
  void CheckActive() const;  // EDatabaseError on a closed data set
  void Loaded() override;
  void Notify(TDataEvent Event, TField* Field = nullptr);

 private:
  friend class TField;
  friend class TDataSource;
  void SetState(TDataSetState v);
  void ClearFields();
  TDataSetState FState = dsInactive;
  bool FStreamedActive = false;
  std::vector<std::unique_ptr<TField>> FFields;
  TDBRow FRecord, FSaved;
  std::vector<bool> FChanged;
  bool FHasRecord = false, FSavedHasRecord = false, FEof = true, FBof = true;
  std::vector<TDataSource*> FDataSources;
};

// Connects a data set to data-aware controls, through their links.
class TDataSource : public TComponent {
  KEL_CLASS(TDataSource)
 public:
  explicit TDataSource(TComponent* AOwner);
  ~TDataSource() override;

  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* v);
  // Whether a control's first change puts a browsing data set into edit state.
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool v) { FAutoEdit = v; }
  // A disabled data source shows its links an inactive data set.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  TDataSetState State() const { return FDataSet && FEnabled ? FDataSet->State() : dsInactive; }
  // Starts editing when AutoEdit allows it and the data set is browsing.
  void Edit();

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent Event, TField* Field);
  TDataSet* FDataSet = nullptr;
  bool FAutoEdit = true, FEnabled = true;
  std::vector<TDataLink*> FLinks;
};

// A control's tie to a data source; it follows the data set's state and record.
class TDataLink : public TPersistent {
  KEL_CLASS(TDataLink)
 public:
  TDataLink() = default;
  ~TDataLink() override;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* v);
  TDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
  // The data source is enabled and its data set open.
  bool Active() const { return FActive; }
  // The data set is in edit or insert state.
  bool Editing() const { return FEditing; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v);
  // Asks the data source to start editing (when not read-only); answers Editing.
  virtual bool Edit();

 protected:
  virtual void ActiveChanged() {}
  virtual void EditingChanged() {}
  // A field (or, with null, the whole record) changed.
  virtual void RecordChanged(TField* Field) { (void)Field; }
  // Writes the control's pending change into the record.
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent Event, TField* Field);
  void UpdateState();
  TDataSource* FDataSource = nullptr;
  bool FActive = false, FEditing = false, FReadOnly = false;
};

// A link to one field, by name; a control keeps its own copy of the value and reports changes.
class TFieldDataLink : public TDataLink {
  KEL_CLASS(TFieldDataLink)
 public:
  TFieldDataLink() = default;

  const std::string& FieldName() const { return FFieldName; }
  // EDatabaseError when the data set is open and has no such field.
  void SetFieldName(const std::string& v);
  TField* Field() const { return FField; }
  TComponent* Control() const { return FControl; }
  void SetControl(TComponent* v) { FControl = v; }
  // A field is bound, it can be changed, and the link is not read-only.
  bool CanModify() const;
  // Starts editing when the field can be changed; answers whether the data set is being edited.
  bool Edit() override;
  // The control tells the link that its value was changed by the user; IsModified reads it.
  void Modified() { FModified = true; }
  bool IsModified() const { return FModified; }
  // Drops the control's change: the value is read again from the field.
  void Reset();

  TNotifyEvent OnDataChange, OnUpdateData, OnEditingChange, OnActiveChange;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

 private:
  void UpdateField(bool raise);
  std::string FFieldName;
  TField* FField = nullptr;
  TComponent* FControl = nullptr;
  bool FModified = false;
};

}  // namespace kel
