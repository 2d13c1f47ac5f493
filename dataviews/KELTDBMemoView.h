// The database memo viewer: shows the text of one field of the current record in a modal
// window, optionally editable; closing the window posts the record when it is being edited and
// cancels it otherwise.
#pragma once
#include <memory>
#include <string>

#include "core/KELDataAwareDialog.h"
#include "host/controls/DBCtrls.h"

namespace kel {

// The viewer's window: a frame around one memo control that fills it.
class TKELMemoViewForm : public TForm {
  KEL_CLASS(TKELMemoViewForm)
 public:
  using TForm::TForm;
  // Creates the memo control, aligned to the whole client area.
  void SetupForm();
  TDBMemo* DBMemo() const { return FDBMemo; }

 private:
  TDBMemo* FDBMemo = nullptr;
};

class TKELDBMemoView : public TKELDataAwareDialog<TFieldDataLink> {
  KEL_CLASS(TKELDBMemoView)
 public:
  explicit TKELDBMemoView(TComponent* AOwner);

  bool Readonly() const { return FReadonly; }
  void SetReadonly(bool v) { FReadonly = v; }
  const std::string& DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const std::string& v) { FDataLink->SetFieldName(v); }

  // False without a data source; otherwise shows the window, then posts or cancels the record,
  // and returns True. An error while posting leaves Execute, the window freed.
  bool Execute() override;

 private:
  bool FReadonly = false;
};

}  // namespace kel
