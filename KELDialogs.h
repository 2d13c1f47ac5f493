// The dialog library: include this one header.
#pragma once
#include "core/KELButtonDetails.h"
#include "core/KELDialogClass.h"
#include "core/KELDialogConst.h"
#include "dataviews/KELTDBImageView.h"
#include "dataviews/KELTDBMemoView.h"
#include "login/KELTDBPasswordDlg.h"
#include "login/KELTPasswordDlg.h"
#include "login/KELTQueryAccess.h"
#include "shell/KELTFolderBrowser.h"
#include "shell/KELTPSDialog.h"
#include "shell/KELTShellAbout.h"
#include "textview/KELTTextFileView.h"
#include "tips/KELTTipTrickDlg.h"

namespace kel {
// Makes every component class of the library known by name (form files, tools, the designer).
void RegisterKELClasses();
}  // namespace kel
