// A window as error messages describe it, so that whoever reads a failed step sees what was
// there. The text of a password edit is never shown.
#pragma once
#include <string>

namespace kel {

class TForm;

// "'Caption' (TClass) with controls: Name (TClass "caption", disabled), ...; menu bar: "&File", ..."
std::string DescribeForm(const TForm& form);
// Text in a message, as a script would write it: in double quotes, with escapes.
std::string QuotedText(const std::string& s);

}  // namespace kel
