// Property values as text: for tools, traces and the scripted user's checks.
#pragma once
#include <string>

#include "host/objects/TypeInfo.h"

namespace kel {

// The value as a person reads it: strings as they are, enumerations and colours by name,
// booleans True/False, sets as [a,b], objects by component name.
std::string PropertyDisplayText(const TObject& obj, const TPropInfo& prop);

}  // namespace kel
