#include "dataviews/KELTDBImageView.h"

#include "host/controls/ModalRun.h"

namespace kel {

KEL_DEFINE_CLASS(TKELImageViewForm, TForm)

void TKELImageViewForm::SetupForm() {
  FDBImage = new TDBImage(this);
  FDBImage->SetName("FDBImage");
  FDBImage->SetParent(this);
  FDBImage->SetAlign(alClient);
}

using V = TKELDBImageView;
KEL_DEFINE_CLASS(TKELDBImageView, TKELAdvDialogComponent, Property("DataField", &V::DataField, &V::SetDataField),
                 Property("DataSource", &V::DataSource, &V::SetDataSource))

TKELDBImageView::TKELDBImageView(TComponent* AOwner) : TKELDataAwareDialog(AOwner) {}

bool TKELDBImageView::Execute() {
  // No sound: the viewer does not play Sound.
  if (!FDataLink || !DataSource()) return false;
  TModalRun<TKELImageViewForm> form(new TKELImageViewForm(Application));
  SetFormProperties(form.get());
  form->SetupForm();
  form->DBImage()->SetDataSource(DataSource());
  form->DBImage()->SetDataField(DataField());
  form->ShowModal();
  return true;
}

}  // namespace kel
