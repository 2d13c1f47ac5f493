// Every standard dialog and message box reports what it showed and how it was answered, as one
// JSON object ({"dialog":"open",...} or {"message":...}), to one listener (the runner prints them).
#pragma once
#include <functional>
#include <string>

#include "host/objects/TypeInfo.h"

namespace kel {

using TDialogListener = std::function<void(const std::string& json)>;
// Returns the previous listener.
TDialogListener SetDialogListener(TDialogListener listener);
void ReportDialog(const std::string& json);

// A set of options as a report writes it: a JSON list of the names of its members.
template <class E>
std::string SetJson(TSet<E> set) {
  std::string out = "[";
  for (size_t i = 0; i < EnumTraits<E>::Info().Names.size(); ++i)
    if (set.Contains(static_cast<E>(i))) out += (out.size() > 1 ? "," : "") + JsonQuote(EnumTraits<E>::Info().Names[i]);
  return out + "]";
}

}  // namespace kel
