// Every standard dialog and message box reports what it showed and how it was answered, as one
// JSON object ({"dialog":"open",...} or {"message":...}), to one listener (the runner prints them).
#pragma once
#include <functional>
#include <string>

namespace kel {

using TDialogListener = std::function<void(const std::string& json)>;
// Returns the previous listener.
TDialogListener SetDialogListener(TDialogListener listener);
void ReportDialog(const std::string& json);

}  // namespace kel
