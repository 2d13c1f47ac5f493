/*
 * Registers the suite's components and design-time editors with the form designer, and implements
 * those editors. The property editors TKELDBStringProperty and TKELDataFieldProperty build a value
 * list through a virtual hook; the others show a fixed caption and act through Edit. Every path
 * that runs a dialog goes through RunDialog, which casts to a known dialog base class and calls
 * Execute.
 */
#include "design/KELDlgReg.h"

#include <memory>

#include "KELDialogs.h"
#include "host/data/DB.h"
#include "host/dialogs/CommonDialogs.h"
#include "host/objects/Strings.h"

namespace kel {

void Register() {
  // The component list for each palette page is given in the order shown; the page names are
  // literal strings.
  RegisterComponents("KEL Dialogs", {
                                        &TKELPasswordDlg::StaticClass(),
                                        &TKELFolderBrowser::StaticClass(),
                                        &TKELPageSetupDialog::StaticClass(),
                                        &TKELQueryAccess::StaticClass(),
                                        &TKELShellAbout::StaticClass(),
                                        &TKELTipTricks::StaticClass(),
                                        &TKELTextFileView::StaticClass(),
                                    });
  RegisterComponents("KEL Data-Aware", {
                                           &TKELDBImageView::StaticClass(),
                                           &TKELDBMemoView::StaticClass(),
                                           &TKELDBPasswordDlg::StaticClass(),
                                       });
  // The DataUsername and Datapassword editors match by property name on TComponent and its
  // descendants, so any component with a string property of that name gets the field-name list.
  RegisterPropertyEditor("TKELExecDlgStr", &TKELPageSetupDialog::StaticClass(), "DesignExecute",
                         PropertyEditorClass<TKELExecDialogProperty>("TKELExecDialogProperty"));
  RegisterPropertyEditor("string", &TComponent::StaticClass(), "DataUsername",
                         PropertyEditorClass<TKELDataFieldProperty>("TKELDataFieldProperty"));
  RegisterPropertyEditor("string", &TComponent::StaticClass(), "Datapassword",
                         PropertyEditorClass<TKELDataFieldProperty>("TKELDataFieldProperty"));
  RegisterPropertyEditor("TKELAboutDlgsStr", &TComponent::StaticClass(), "About",
                         PropertyEditorClass<TKELAboutDialogComponent>("TKELAboutDialogComponent"));
  RegisterComponentEditor(&TKELDialogComponent::StaticClass(),
                          ComponentEditorClass<TKELDialogEditor>("TKELDialogEditor"));
  // The page setup dialog gets the dialog editor registered on its own class, so double-clicking
  // it reaches RunDialog's second branch.
  RegisterComponentEditor(&TKELPageSetupDialog::StaticClass(),
                          ComponentEditorClass<TKELDialogEditor>("TKELDialogEditor"));
}

namespace {
// Runs a dialog component through the Execute that applications call; the result is the
// designer's to ignore.
void RunDialog(TPersistent* component) {
  // A component matching neither class is passed over and nothing runs.
  if (auto* dialog = dynamic_cast<TKELDialogComponent*>(component))
    dialog->Execute();
  else if (auto* common = dynamic_cast<TCommonDialog*>(component))  // the page setup dialog
    common->Execute();
}
}  // namespace

TPropertyAttributes TKELDBStringProperty::GetAttributes() const { return {paValueList, paMultiSelect, paSortList}; }

void TKELDBStringProperty::GetValueList(TStrings*) const {}

// Choices come from the virtual GetValueList into a temporary list, which unique_ptr frees even if
// Proc throws. Each string reaches Proc in list order.
void TKELDBStringProperty::GetValues(const TGetStrProc& Proc) const {
  auto list = std::make_unique<TStringList>();
  GetValueList(list.get());
  for (int i = 0; i < list->Count(); ++i) Proc(list->Strings(i));
}

std::string TKELDataFieldProperty::GetDataSourcePropName() const { return "DataSource"; }

void TKELDataFieldProperty::GetValueList(TStrings* List) const {
  // Only the first selected component is asked, even when several are selected.
  const TPersistent* component = GetComponent(0);
  const TPropInfo* prop = component->ClassType().FindProperty(GetDataSourcePropName());
  // An absent property, or one that holds no object, yields an empty list rather than an error.
  if (!prop || prop->Kind != TTypeKind::Class) return;
  TObject* value = prop->GetObj(*component);
  auto* source = dynamic_cast<TDataSource*>(value);
  // A nil value is allowed and yields no names. An object of any other class raises EInvalidCast
  // naming the property and that class.
  if (value && !source) throw EInvalidCast("invalid class typecast: " + prop->Name + " holds a " + value->ClassName());
  if (source && source->DataSet()) source->DataSet()->GetFieldNames(List);
}

TPropertyAttributes TKELAboutDialogComponent::GetAttributes() const { return {paDialog, paMultiSelect, paReadOnly}; }
// Yields the fixed text "(KEL Dialogs)".
std::string TKELAboutDialogComponent::GetValue() const { return "(" + std::string("KEL Dialogs") + ")"; }
void TKELAboutDialogComponent::Edit() { ShowDialogsAbout(); }

TPropertyAttributes TKELExecDialogProperty::GetAttributes() const { return {paDialog, paReadOnly}; }
std::string TKELExecDialogProperty::GetValue() const { return "(" + std::string("Execute Test") + ")"; }
void TKELExecDialogProperty::Edit() { RunDialog(GetComponent(0)); }

void TKELDialogEditor::Edit() { RunDialog(Component()); }

// Indices other than 0 and 1 do nothing, matching the two verbs GetVerb names.
void TKELDialogEditor::ExecuteVerb(int Index) {
  if (Index == 0) Edit();
  if (Index == 1) ShowDialogsAbout();
}

std::string TKELDialogEditor::GetVerb(int Index) {
  if (Index == 0) return "Test " + Component()->Name();
  if (Index == 1) return "KEL Dialogs: about the suite...";
  return {};
}

// Must agree with the indices handled by GetVerb and ExecuteVerb.
int TKELDialogEditor::GetVerbCount() { return 2; }

}  // namespace kel
