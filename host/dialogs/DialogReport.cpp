/*
 * Keeps the single dialog listener in a function-local static, swaps it on request, and passes
 * each report to it only while one is set.
 */
#include "host/dialogs/DialogReport.h"

#include <utility>

namespace kel {

namespace {
TDialogListener& Listener() {
  static TDialogListener listener;
  return listener;
}
}  // namespace

TDialogListener SetDialogListener(TDialogListener listener) { return std::exchange(Listener(), std::move(listener)); }

void ReportDialog(const std::string& json) {
  if (Listener()) Listener()(json);
}

}  // namespace kel
