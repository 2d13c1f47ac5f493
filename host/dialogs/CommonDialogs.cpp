/*
 * Publishes TCommonDialog's HelpContext and its two events, and fires OnShow or OnClose only when
 * a handler is assigned.
 */
#include "host/dialogs/CommonDialogs.h"

namespace kel {

KEL_DEFINE_CLASS(TCommonDialog, TComponent,
                 Property("HelpContext", &TCommonDialog::HelpContext, &TCommonDialog::SetHelpContext).Default(0),
                 Property("OnShow", &TCommonDialog::OnShow, &TCommonDialog::SetOnShow),
                 Property("OnClose", &TCommonDialog::OnClose, &TCommonDialog::SetOnClose))

void TCommonDialog::DoShow() {
  if (FOnShow) FOnShow(this);
}

void TCommonDialog::DoClose() {
  if (FOnClose) FOnClose(this);
}

}  // namespace kel
