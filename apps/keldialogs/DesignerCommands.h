// The form designer's operations as commands for scripts and tests, one JSON object a line:
// the palette, a component's inspector rows, its verbs, running a verb, a double-click or a
// row's ellipsis (with a script for the dialog it opens), adding components and setting
// properties in a form file.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "host/base/Exceptions.h"

namespace kel::app {

const char* DesignerUsage();
// True for the words that name a command rather than a form file.
bool IsDesignerCommand(const std::string& word);
int DesignerCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// FILE:LINE:COLUMN: message, for a form file that does not read.
std::string FormFileErrorText(const std::vector<std::string>& args, const EFormFileError& e);

}  // namespace kel::app
