// Data-aware controls: an image and a memo that show one field of the current record; the
// memo also writes the user's changes back into it.
#pragma once
#include <memory>
#include <string>

#include "host/controls/ExtCtrls.h"
#include "host/controls/Memo.h"
#include "host/controls/RichEdit.h"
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
// typing. The text reaches the record when the data set posts. The text lives in the text
// engine (the editor's): a long text costs about its size once, it can be undone and searched,
// and its bytes go back to the record exactly as they came, line breaks and all.
class TDBMemo : public TRichEdit {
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
  // Every change, whichever key or command makes it, first starts editing the record.
  bool CanEdit() override;
  void Edited() override;

 private:
  void DataChange();
  std::unique_ptr<TFieldDataLink> FDataLink;
};

}  // namespace kel
