// Design-time registration: the palette pages of the ten components and the editors that let
// a form designer run each dialog, open the suite about box and pick database field names.
// Only a form designer calls Register; applications never do.
#pragma once
#include "host/design/DesignTime.h"

namespace kel {

// Puts the components on the pages "KEL Dialogs" and "KEL Data-Aware" and attaches the editors.
void Register();

// A string property chosen from a list (several components at once, sorted).
class TKELDBStringProperty : public TStringProperty {
 public:
  using TStringProperty::TStringProperty;
  TPropertyAttributes GetAttributes() const override;
  // Fills List with the choices; the base adds none.
  virtual void GetValueList(TStrings* List) const;
  void GetValues(const TGetStrProc& Proc) const override;
};

// The field names of the component's data source.
class TKELDataFieldProperty : public TKELDBStringProperty {
 public:
  using TKELDBStringProperty::TKELDBStringProperty;
  // The published property that holds the data source.
  virtual std::string GetDataSourcePropName() const;
  void GetValueList(TStrings* List) const override;
};

// The About row of every dialog: reads (KEL Dialogs), its ellipsis opens the suite about box.
class TKELAboutDialogComponent : public TPropertyEditor {
 public:
  using TPropertyEditor::TPropertyEditor;
  void Edit() override;
  TPropertyAttributes GetAttributes() const override;
  std::string GetValue() const override;
};

// A row that runs the dialog: reads (Execute Test).
class TKELExecDialogProperty : public TStringProperty {
 public:
  using TStringProperty::TStringProperty;
  void Edit() override;
  TPropertyAttributes GetAttributes() const override;
  std::string GetValue() const override;
};

// Double-click runs the dialog with its current properties; the context menu offers the same
// and the suite about box.
class TKELDialogEditor : public TDefaultEditor {
 public:
  using TDefaultEditor::TDefaultEditor;
  void Edit() override;
  void ExecuteVerb(int Index) override;
  std::string GetVerb(int Index) override;
  int GetVerbCount() override;
};

}  // namespace kel
