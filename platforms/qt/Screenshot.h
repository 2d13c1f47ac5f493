// Pictures of forms on the Qt platform, for the tour and the documentation.
#pragma once
#include <string>

namespace kel {

class TForm;

// Writes a PNG of `form` as a person sees it: its client area as Qt draws it, inside a frame
// with title bar of the model's outer size. EInvalidOperation when the form is not on screen
// through the Qt platform, EInOutError when the file cannot be written.
void SaveFormScreenshot(const TForm& form, const std::string& path);

}  // namespace kel
