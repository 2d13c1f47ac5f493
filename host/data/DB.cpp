/*
 * Implements fields, data sets, data sources and data links. A TDataSet holds one current record
 * plus a changed flag per field. TField reads and writes values in that record. Descendants supply
 * rows through InternalOpen, InternalFirst, InternalNext, InternalPost and InternalClose. Each
 * state or record change goes through Notify to every attached TDataSource, which passes it to its
 * TDataLinks while enabled; links turn events into ActiveChanged, EditingChanged, RecordChanged
 * and UpdateData calls, and TFieldDataLink binds one field by name.
 */
#include "host/data/DB.h"

#include <algorithm>
#include <charconv>

#include "host/objects/Strings.h"

namespace kel {

// ---------------------------------------------------------------------------------------------
// Fields.

KEL_DEFINE_CLASS(TField, TPersistent)

TField::TField(TDataSet& DataSet, size_t Index, TDBFieldDef Def)
    : FDataSet(DataSet), FIndex(Index), FDef(std::move(Def)) {}

// Null when there is no current record, when the row holds fewer values than this field's index,
// or when the value is empty; the getters below test this before they dereference.
bool TField::IsNull() const {
  return !FDataSet.FHasRecord || FIndex >= FDataSet.FRecord.Values.size() || !FDataSet.FRecord.Values[FIndex];
}

std::string TField::AsString() const { return IsNull() ? std::string() : *FDataSet.FRecord.Values[FIndex]; }

TDBValue TField::Value() const { return IsNull() ? TDBValue() : FDataSet.FRecord.Values[FIndex]; }

int64_t TField::AsInteger() const {
  if (IsNull()) return 0;
  const std::string& s = *FDataSet.FRecord.Values[FIndex];
  int64_t v = 0;
  // The whole string must parse: "12a" stops at 'a' and "" gives an error, so both throw, as do "
  // 12" and "+5", which from_chars rejects.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size())
    throw EConvertError("'" + s + "' is not a valid integer value for field '" + FieldName() + "'");
  return v;
}

// Copies and forwards to the rvalue overload, so the check lives in one place.
void TField::SetAsString(const std::string& v) { SetAsString(std::string(v)); }

void TField::SetAsString(std::string&& v) {
  // Integer fields are only checked, and the text is stored as given, so "007" stays "007".
  if (FDef.DataType == ftInteger) {
    int64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size())
      throw EConvertError("'" + v + "' is not a valid integer value for field '" + FieldName() + "'");
  }
  SetValue(std::move(v));
}

// Integers are stored as decimal text: -5 becomes "-5".
void TField::SetAsInteger(int64_t v) { SetValue(std::to_string(v)); }

void TField::Clear() { SetValue(std::nullopt); }

bool TField::CanModify() const { return !FReadOnly && FDataSet.CanModify(); }

// Only in edit or insert mode. The changed flag is what makes Post write this field. The
// FieldChange event carries this field so links bound to other fields can ignore it.
void TField::SetValue(TDBValue v) {
  if (FDataSet.FState != dsEdit && FDataSet.FState != dsInsert)
    throw EDatabaseError("Dataset not in edit or insert mode");
  if (!CanModify()) throw EDatabaseError("Field '" + FieldName() + "' cannot be modified");
  FDataSet.FRecord.Values.at(FIndex) = std::move(v);
  FDataSet.FChanged.at(FIndex) = true;
  FDataSet.Notify(TDataEvent::FieldChange, this);
}

// ---------------------------------------------------------------------------------------------
// Data sets.

KEL_DEFINE_CLASS(TDataSet, TComponent, Property("Active", &TDataSet::Active, &TDataSet::SetActive).Default(false))

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

// Iterates a copy, since SetDataSet(nullptr) erases each source from FDataSources.
TDataSet::~TDataSet() {
  // Descendants close in their own destructors, while their rows can still be reached; here
  // the data sources let go.
  for (TDataSource* source : std::vector<TDataSource*>(FDataSources)) source->SetDataSet(nullptr);
}

// While streaming, the value is only remembered; Loaded opens once every property is read.
void TDataSet::SetActive(bool v) {
  if (Loading()) {
    FStreamedActive = v;
    return;
  }
  v ? Open() : Close();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (FStreamedActive) Open();
}

// If building fields or reading the first row throws, fields are dropped and the data set is
// closed again before rethrowing.
void TDataSet::Open() {
  if (Active()) return;
  std::vector<TDBFieldDef> defs = InternalOpen();
  try {
    for (size_t i = 0; i < defs.size(); ++i) FFields.push_back(std::make_unique<TField>(*this, i, defs[i]));
    FChanged.assign(defs.size(), false);
    FHasRecord = InternalFirst(FRecord);
  } catch (...) {
    ClearFields();
    InternalClose();
    throw;
  }
  FBof = true;
  // An empty result leaves Bof and Eof both true.
  FEof = !FHasRecord;
  SetState(dsBrowse);
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::Close() {
  if (!Active()) return;
  FState = dsInactive;
  Notify(TDataEvent::UpdateState);  // links drop their fields before the fields go
  ClearFields();
  InternalClose();
}

// Leaves the state of a closed data set: no fields, no record, Bof and Eof both true.
void TDataSet::ClearFields() {
  FFields.clear();
  FRecord = {};
  FSaved = {};
  FChanged.clear();
  FHasRecord = false;
  FEof = FBof = true;
}

void TDataSet::CheckActive() const {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::SetState(TDataSetState v) {
  if (FState == v) return;
  FState = v;
  Notify(TDataEvent::UpdateState);
}

// CheckBrowseMode first posts or cancels any pending edit.
void TDataSet::First() {
  CheckBrowseMode();
  FHasRecord = InternalFirst(FRecord);
  FBof = true;
  FEof = !FHasRecord;
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::Next() {
  CheckBrowseMode();
  // At Eof nothing happens and no event is sent.
  if (FEof) return;
  TDBRow row;
  if (FHasRecord && InternalNext(row)) {
    FRecord = std::move(row);
    FBof = false;
  } else {
    // A failed step keeps the current record and only sets Eof.
    FEof = true;
  }
  Notify(TDataEvent::DataSetChange);
}

// Lets a descendant position on a given row directly; neither end is then reported.
void TDataSet::SetCurrentRow(TDBRow Row) {
  FRecord = std::move(Row);
  FHasRecord = true;
  FEof = FBof = false;
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::Edit() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) return;
  // With no current record, editing starts an insert instead.
  if (!FHasRecord) return Insert();
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  // The saved copy is what Cancel brings back.
  FSaved = FRecord;
  FSavedHasRecord = FHasRecord;
  std::fill(FChanged.begin(), FChanged.end(), false);
  SetState(dsEdit);
}

void TDataSet::Insert() {
  CheckActive();
  CheckBrowseMode();
  if (!CanModify()) throw EDatabaseError("Cannot modify a read-only dataset");
  FSaved = FRecord;
  FSavedHasRecord = FHasRecord;
  // The new row holds one null value per field.
  FRecord = TDBRow{std::vector<TDBValue>(FFields.size()), {}};
  FHasRecord = true;
  std::fill(FChanged.begin(), FChanged.end(), false);
  SetState(dsInsert);
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::UpdateRecord() {
  if (FState != dsEdit && FState != dsInsert) throw EDatabaseError("Dataset not in edit or insert mode");
  // Links push pending control text into their fields here, before Post reads the changed flags.
  Notify(TDataEvent::UpdateRecord);
}

void TDataSet::Post() {
  UpdateRecord();
  const bool inserting = FState == dsInsert;
  TDBAssignments changes;
  // Collects (index, value) pairs for changed fields: if fields 0 and 2 changed, two assignments
  // go to InternalPost.
  for (size_t i = 0; i < FChanged.size(); ++i)
    if (FChanged[i]) changes.emplace_back(i, FRecord.Values[i]);
  // An edit that changed nothing has nothing to write; a new record is always written.
  if (inserting || !changes.empty()) InternalPost(FRecord, changes, inserting);
  std::fill(FChanged.begin(), FChanged.end(), false);
  FSaved = {};
  FEof = FBof = false;
  SetState(dsBrowse);
  Notify(TDataEvent::DataSetChange);
}

// Outside edit or insert mode there is nothing to undo.
void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  FRecord = std::move(FSaved);
  FHasRecord = FSavedHasRecord;
  FSaved = {};
  std::fill(FChanged.begin(), FChanged.end(), false);
  SetState(dsBrowse);
  Notify(TDataEvent::DataSetChange);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert) return;
  UpdateRecord();
  // An insert is always posted; an edit is posted only when some field changed, otherwise
  // cancelled.
  if (FState == dsInsert || std::find(FChanged.begin(), FChanged.end(), true) != FChanged.end())
    Post();
  else
    Cancel();
}

TField* TDataSet::FindField(const std::string& FieldName) const {
  // Names match without regard to case; with duplicates the first field wins.
  for (auto& f : FFields)
    if (SameText(f->FieldName(), FieldName)) return f.get();
  return nullptr;
}

TField* TDataSet::FieldByName(const std::string& FieldName) const {
  if (TField* f = FindField(FieldName)) return f;
  // The message names the data set, or its class when it has no name.
  throw EDatabaseError((Name().empty() ? ClassName() : Name()) + ": Field '" + FieldName + "' not found");
}

std::vector<std::string> TDataSet::GetFieldNames() const {
  std::vector<std::string> names;
  for (auto& f : FFields) names.push_back(f->FieldName());
  return names;
}

void TDataSet::GetFieldNames(TStrings* List) const {
  // The list is cleared first, so it ends up holding exactly the current field names.
  List->Clear();
  for (const std::string& name : GetFieldNames()) List->Add(name);
}

void TDataSet::Notify(TDataEvent Event, TField* Field) {
  // A copy: a link's handler may detach a data source.
  for (TDataSource* source : std::vector<TDataSource*>(FDataSources))
    if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
      source->DataEvent(Event, Field);
}

// ---------------------------------------------------------------------------------------------
// Data sources.

KEL_DEFINE_CLASS(TDataSource, TComponent,
                 Property("AutoEdit", &TDataSource::AutoEdit, &TDataSource::SetAutoEdit).Default(true),
                 Property("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet),
                 Property("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).Default(true))

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  SetDataSet(nullptr);
  for (TDataLink* link : std::vector<TDataLink*>(FLinks)) link->SetDataSource(nullptr);
}

// FreeNotification makes Notification detach this source when the data set is destroyed. After any
// switch, every link re-reads the state and refreshes.
void TDataSource::SetDataSet(TDataSet* v) {
  if (v == FDataSet) return;
  if (FDataSet) {
    // From the back: data sources freed with their owner go newest first.
    auto& list = FDataSet->FDataSources;
    // The reverse iterator's base() points one past the match, hence std::next before base().
    const auto it = std::find(list.rbegin(), list.rend(), this);
    if (it != list.rend()) list.erase(std::next(it).base());
    FDataSet->RemoveFreeNotification(this);
  }
  FDataSet = v;
  if (v) {
    v->FDataSources.push_back(this);
    v->FreeNotification(this);
  }
  for (TDataLink* link : std::vector<TDataLink*>(FLinks)) link->UpdateState(), link->RecordChanged(nullptr);
}

void TDataSource::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  // Links re-read the state and refresh because DataEvent drops events while disabled.
  for (TDataLink* link : std::vector<TDataLink*>(FLinks)) link->UpdateState(), link->RecordChanged(nullptr);
}

void TDataSource::Edit() {
  // Only an AutoEdit source puts a browsing data set into edit mode.
  if (FAutoEdit && State() == dsBrowse) FDataSet->Edit();
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

void TDataSource::DataEvent(TDataEvent Event, TField* Field) {
  if (!FEnabled) return;
  // Same re-check as in TDataSet::Notify: a handler may detach another link.
  for (TDataLink* link : std::vector<TDataLink*>(FLinks))
    if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end()) link->DataEvent(Event, Field);
}

// ---------------------------------------------------------------------------------------------
// Data links.

KEL_DEFINE_CLASS(TDataLink, TPersistent)

TDataLink::~TDataLink() {
  // Unregisters so the source never calls a destroyed link.
  if (FDataSource) {
    auto& list = FDataSource->FLinks;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TDataLink::SetDataSource(TDataSource* v) {
  if (v == FDataSource) return;
  if (FDataSource) {
    auto& list = FDataSource->FLinks;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  FDataSource = v;
  if (v) v->FLinks.push_back(this);
  UpdateState();
  RecordChanged(nullptr);
}

void TDataLink::SetReadOnly(bool v) {
  FReadOnly = v;
  UpdateState();
}

// FEditing changes only through UpdateState, when the data set's edit-mode event reaches this
// link; the result tells whether that happened.
bool TDataLink::Edit() {
  if (!FReadOnly && !FEditing && FDataSource) FDataSource->Edit();
  return FEditing;
}

// Hooks run only on transitions; a read-only link never reports editing.
void TDataLink::UpdateState() {
  const TDataSetState state = FDataSource ? FDataSource->State() : dsInactive;
  const bool active = state != dsInactive;
  const bool editing = !FReadOnly && (state == dsEdit || state == dsInsert);
  if (active != FActive) {
    FActive = active;
    ActiveChanged();
  }
  if (editing != FEditing) {
    FEditing = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent Event, TField* Field) {
  switch (Event) {
    case TDataEvent::UpdateState:
      UpdateState();
      break;
    case TDataEvent::FieldChange:
    case TDataEvent::RecordChange:
      // A FieldChange carries its field so field links can filter; a RecordChange is passed on
      // with whatever field it carries.
      if (FActive) RecordChanged(Field);
      break;
    case TDataEvent::DataSetChange:
      UpdateState();
      if (FActive) RecordChanged(nullptr);
      break;
    case TDataEvent::UpdateRecord:
      if (FActive) UpdateData();
      break;
  }
}

KEL_DEFINE_CLASS(TFieldDataLink, TDataLink)

void TFieldDataLink::SetFieldName(const std::string& v) {
  if (v == FFieldName) return;
  FFieldName = v;
  UpdateField(true);
}

// raise is true when the name is set explicitly, so an unknown name throws; on activity changes a
// missing field just leaves FField null.
void TFieldDataLink::UpdateField(bool raise) {
  TField* field = nullptr;
  if (Active() && !FFieldName.empty()) {
    TDataSet* ds = DataSet();
    field = raise ? ds->FieldByName(FFieldName) : ds->FindField(FFieldName);
  }
  FField = field;
  FModified = false;
  if (OnDataChange) OnDataChange(this);
}

// Needs a bound field, and both link and field must be writable.
bool TFieldDataLink::CanModify() const { return !ReadOnly() && FField && FField->CanModify(); }

bool TFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
  return Editing();
}

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::ActiveChanged() {
  UpdateField(false);
  if (OnActiveChange) OnActiveChange(this);
}

void TFieldDataLink::EditingChanged() {
  if (OnEditingChange) OnEditingChange(this);
}

// A change to another field is ignored; a null field means the whole record changed.
void TFieldDataLink::RecordChanged(TField* Field) {
  if (Field && Field != FField) return;
  FModified = false;
  if (OnDataChange) OnDataChange(this);
}

void TFieldDataLink::UpdateData() {
  // Without a pending control change nothing is written, so unrelated posts leave the field alone.
  if (!FModified) return;
  if (OnUpdateData) OnUpdateData(this);
  FModified = false;
}

}  // namespace kel
