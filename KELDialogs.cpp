#include "KELDialogs.h"

#include "host/controls/Forms.h"
#include "host/controls/Menus.h"
#include "host/data/DBTables.h"

namespace kel {

void RegisterKELClasses() {
  // By name only: a class's property table is built when a program first looks it up, so one
  // that shows a password dialog does not build the text viewer's.
#define KEL_KNOWN(Cls) RegisterClass(#Cls, &Cls::StaticClass)
  // In palette order.
  KEL_KNOWN(TKELPasswordDlg);
  KEL_KNOWN(TKELDBPasswordDlg);
  KEL_KNOWN(TKELFolderBrowser);
  KEL_KNOWN(TKELQueryAccess);
  KEL_KNOWN(TKELShellAbout);
  KEL_KNOWN(TKELTipTricks);
  KEL_KNOWN(TKELDBImageView);
  KEL_KNOWN(TKELDBMemoView);
  KEL_KNOWN(TKELTextFileView);
  KEL_KNOWN(TKELPageSetupDialog);
  // What the data-aware dialogs of a form file refer to, and the owners that hold them: a plain
  // component, or the form the designer writes, so one file reads in every tool.
  // A main menu with its items, which the text viewer's Menus names, streams the same way.
  KEL_KNOWN(TTable);
  KEL_KNOWN(TDataSource);
  KEL_KNOWN(TMainMenu);
  KEL_KNOWN(TMenuItem);
  KEL_KNOWN(TComponent);
  KEL_KNOWN(TForm);
#undef KEL_KNOWN
}

}  // namespace kel
