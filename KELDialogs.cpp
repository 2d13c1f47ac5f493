#include "KELDialogs.h"

#include "host/controls/Forms.h"
#include "host/controls/Menus.h"
#include "host/data/DBTables.h"

namespace kel {

void RegisterKELClasses() {
  // In palette order.
  for (const TClassInfo* info :
       {&TKELPasswordDlg::StaticClass(), &TKELDBPasswordDlg::StaticClass(), &TKELFolderBrowser::StaticClass(),
        &TKELQueryAccess::StaticClass(), &TKELShellAbout::StaticClass(), &TKELTipTricks::StaticClass(),
        &TKELDBImageView::StaticClass(), &TKELDBMemoView::StaticClass(), &TKELTextFileView::StaticClass(),
        &TKELPageSetupDialog::StaticClass()})
    RegisterClass(*info);
  // What the data-aware dialogs of a form file refer to, and the owners that hold them: a plain
  // component, or the form the designer writes, so one file reads in every tool.
  // A main menu with its items, which the text viewer's Menus names, streams the same way.
  for (const TClassInfo* info : {&TTable::StaticClass(), &TDataSource::StaticClass(), &TMainMenu::StaticClass(),
                                 &TMenuItem::StaticClass(), &TComponent::StaticClass(), &TForm::StaticClass()})
    RegisterClass(*info);
}

}  // namespace kel
