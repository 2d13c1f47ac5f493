// The short form of the includes, as the library's own sources write them, keeps working beside
// the folder form of consumer.cpp.
#include <string>
#include <type_traits>

#include "KELDialogs.h"
#include "platforms/Select.h"

static_assert(std::is_base_of_v<kel::TKELDialogComponent, kel::TKELPasswordDlg>);

std::string PlatformsBuiltIn() { return kel::platforms::Available(); }
