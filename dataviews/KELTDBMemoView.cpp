#include "dataviews/KELTDBMemoView.h"

#include "host/controls/ModalRun.h"

namespace kel {

KEL_DEFINE_CLASS(TKELMemoViewForm, TForm)

void TKELMemoViewForm::SetupForm() {
  FDBMemo = new TDBMemo(this);
  FDBMemo->SetName("FDBMemo");
  FDBMemo->SetParent(this);
  FDBMemo->SetAlign(alClient);
  FDBMemo->SetWordWrap(true);  // a memo wraps its lines, as it always has
}

using V = TKELDBMemoView;
KEL_DEFINE_CLASS(TKELDBMemoView, TKELAdvDialogComponent,
                 Property("Readonly", &V::Readonly, &V::SetReadonly).Default(false),
                 Property("DataField", &V::DataField, &V::SetDataField),
                 Property("DataSource", &V::DataSource, &V::SetDataSource))

TKELDBMemoView::TKELDBMemoView(TComponent* AOwner) : TKELDataAwareDialog(AOwner) {}

bool TKELDBMemoView::Execute() {
  // No sound: the viewer does not play Sound.
  if (!FDataLink || !DataSource()) return false;
  TModalRun<TKELMemoViewForm> form(new TKELMemoViewForm(Application));
  SetFormProperties(form.get());
  form->SetupForm();
  form->DBMemo()->SetReadOnly(FReadonly);
  form->DBMemo()->SetDataSource(DataSource());
  form->DBMemo()->SetDataField(DataField());
  form->ShowModal();
  // While the memo is still bound, so that its text reaches the record.
  if (FDataLink->Edit())
    DataSource()->DataSet()->Post();
  else if (TDataSet* ds = DataSource()->DataSet())
    ds->Cancel();
  return true;
}

}  // namespace kel
