// Data-aware controls: an image and a memo that show one field of the current record; the
// memo also writes the user's changes back into it.
#pragma once
#include <memory>
#include <string>

#include "host/controls/ExtCtrls.h"
#include "host/controls/Memo.h"
#include "host/data/DB.h"

namespace kel {

// Shows the picture held in a binary field (BMP, PNG, JPEG, as the picture decoders allow).
// Bytes that are no picture show nothing, and the error goes to the application's exception
// handler.
class TDBImage : public TImage {
  KEL_CLASS(TDBImage)
 public:
  explicit TDBImage(TComponent* AOwner);
  ~TDBImage() override;
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* v) { FDataLink->SetDataSource(v); }
  const std::string& DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const std::string& v) { FDataLink->SetFieldName(v); }
  TField* Field() const { return FDataLink->Field(); }

 private:
  void DataChange();
  std::unique_ptr<TFieldDataLink> FDataLink;
};

// A memo over a text field. The first change the user makes starts editing the record (when
// the data source allows it); a read-only memo, or one whose record cannot be edited, takes no
// typing. The text reaches the record when the data set posts.
class TDBMemo : public TMemo {
  KEL_CLASS(TDBMemo)
 public:
  explicit TDBMemo(TComponent* AOwner);
  ~TDBMemo() override;
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* v) { FDataLink->SetDataSource(v); }
  const std::string& DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const std::string& v) { FDataLink->SetFieldName(v); }
  TField* Field() const { return FDataLink->Field(); }

 protected:
  void HandleChar(char Key) override;
  // Delete changes the text as typing does, so it goes through the same editing checks.
  bool HandleKey(TKey key, TShiftState shift) override;

 private:
  void DataChange();
  std::unique_ptr<TFieldDataLink> FDataLink;
};

}  // namespace kel
