// The dialog library: include this one header.
#pragma once
#include "core/KELDialogClass.h"
#include "core/KELDialogConst.h"
#include "shell/KELTFolderBrowser.h"
#include "shell/KELTShellAbout.h"

namespace kel {
// Makes every component class of the library known by name (form files, tools, the designer).
void RegisterKELClasses();
}  // namespace kel
