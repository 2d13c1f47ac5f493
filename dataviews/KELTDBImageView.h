// The database image viewer: shows the picture of one field of the current record in a modal
// window that the user closes with its close box.
#pragma once
#include <memory>
#include <string>

#include "core/KELDataAwareDialog.h"
#include "host/controls/DBCtrls.h"

namespace kel {

// The viewer's window: a frame around one image control that fills it.
class TKELImageViewForm : public TForm {
  KEL_CLASS(TKELImageViewForm)
 public:
  using TForm::TForm;
  // Creates the image control, aligned to the whole client area.
  void SetupForm();
  TDBImage* DBImage() const { return FDBImage; }

 private:
  TDBImage* FDBImage = nullptr;
};

class TKELDBImageView : public TKELDataAwareDialog<TFieldDataLink> {
  KEL_CLASS(TKELDBImageView)
 public:
  explicit TKELDBImageView(TComponent* AOwner);

  const std::string& DataField() const { return FDataLink->FieldName(); }
  void SetDataField(const std::string& v) { FDataLink->SetFieldName(v); }
  // Shows the whole picture: one larger than the window is scaled down to fit, centred, its
  // aspect kept; with FormWidth and FormHeight left at their defaults the window opens at the
  // picture's size (within the screen). Off: the picture as the image control shows it.
  bool FitPicture() const { return FFitPicture; }
  void SetFitPicture(bool v) { FFitPicture = v; }

  // False without a data source; otherwise shows the window and returns True once it closed.
  bool Execute() override;

 private:
  void FitWindow(TKELImageViewForm& form) const;
  bool FFitPicture = false;
};

}  // namespace kel
