// What the runner and the tour run: a dialog component of the library, or a common dialog (the
// page setup dialog is one).
#pragma once
#include <optional>

#include "KELDialogs.h"

namespace kel::app {

// Execute's result; nothing when the component is no dialog.
inline std::optional<bool> ExecuteDialog(TComponent& component) {
  if (auto* dialog = dynamic_cast<TKELDialogComponent*>(&component)) return dialog->Execute();
  if (auto* common = dynamic_cast<TCommonDialog*>(&component)) return common->Execute();
  return std::nullopt;
}

inline bool IsDialog(const TComponent& component) {
  return dynamic_cast<const TKELDialogComponent*>(&component) || dynamic_cast<const TCommonDialog*>(&component);
}

}  // namespace kel::app
