// Common dialogs: the base class that runs a dialog function modally (the print dialog is in
// host/printing/PrintDialog.h, the desktop's own dialogs in DesktopDialogs.h).
#pragma once
#include "host/base/ScopeGuard.h"
#include "host/controls/Forms.h"
#include "host/objects/SysCallRecord.h"

namespace kel {

class TCommonDialog : public TComponent {
  KEL_CLASS(TCommonDialog)
 public:
  using TComponent::TComponent;
  THelpContext HelpContext() const { return FHelpContext; }
  void SetHelpContext(THelpContext v) { FHelpContext = v; }
  const TNotifyEvent& OnShow() const { return FOnShow; }
  void SetOnShow(TNotifyEvent e) { FOnShow = std::move(e); }
  const TNotifyEvent& OnClose() const { return FOnClose; }
  void SetOnClose(TNotifyEvent e) { FOnClose = std::move(e); }
  // Shows the dialog; True when the user confirmed it.
  virtual bool Execute() = 0;

 protected:
  // Calls DialogFunc with DialogData as a modal dialog of the application (OnShow before,
  // OnClose after, also when it raises) and returns its result.
  template <class Record>
  BOOL TaskModalDialog(BOOL (*DialogFunc)(Record*), Record& DialogData) {
    DoShow();
    TScopeGuard closing([this] { DoClose(); });
    return DialogFunc(&DialogData);
  }
  virtual void DoShow();
  virtual void DoClose();

 private:
  THelpContext FHelpContext = 0;
  TNotifyEvent FOnShow, FOnClose;
};

}  // namespace kel
