/*
 * Shows one picture field of the current record in a modal window. Execute builds the form, binds
 * its image control to the component's data source and field, and with FitPicture on sizes the
 * window before ShowModal. FitWindow runs after the binding because it reads the graphic the
 * control then holds.
 */
#include "dataviews/KELTDBImageView.h"

#include <algorithm>

#include "host/controls/ModalRun.h"
#include "host/platform/Platform.h"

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
                 Property("DataSource", &V::DataSource, &V::SetDataSource),
                 Property("FitPicture", &V::FitPicture, &V::SetFitPicture).Default(false))

TKELDBImageView::TKELDBImageView(TComponent* AOwner) : TKELDataAwareDialog(AOwner) {}

void TKELDBImageView::FitWindow(TKELImageViewForm& form) const {
  TDBImage* image = form.DBImage();
  image->SetCenter(true);
  image->SetProportional(true);
  const TGraphic* g = image->Picture()->Graphic();
  if (!g || g->Empty() || FormWidth() != 500 || FormHeight() != 350) return;  // the application chose a size
  // The picture's size, as much of it as the screen holds with the frame around it.
  const TSize screen = CurrentPlatform().ScreenSize();
  // The frame is the gap between outer and client size. For example, a 516 by 389 form around a
  // 500 by 350 client leaves 16 and 39, so a 2000-pixel-wide picture on a 1920-wide screen gets a
  // 1904 client width.
  const int chromeW = form.Width() - form.ClientWidth(), chromeH = form.Height() - form.ClientHeight();
  form.SetClientWidth(std::min(g->Width(), screen.cx - chromeW));
  form.SetClientHeight(std::min(g->Height(), screen.cy - chromeH));
}

bool TKELDBImageView::Execute() {
  // No sound: the viewer does not play Sound.
  if (!FDataLink || !DataSource()) return false;
  TModalRun<TKELImageViewForm> form(new TKELImageViewForm(Application));
  SetFormProperties(form.get());
  form->SetupForm();
  form->DBImage()->SetDataSource(DataSource());
  form->DBImage()->SetDataField(DataField());
  if (FFitPicture) FitWindow(*form);
  form->ShowModal();
  return true;
}

}  // namespace kel
