/*
 * Binds an image and a rich-edit memo to one field of a data source, each through a TFieldDataLink
 * it owns. The link's OnDataChange reloads the control from the current record, and the memo's
 * OnUpdateData, CanEdit and Edited write text back and drive edit mode. The destructors clear
 * these callbacks, which capture this, before freeing the link.
 */
#include "host/controls/DBCtrls.h"

#include "host/graphics/PictureFormats.h"

namespace kel {

KEL_DEFINE_CLASS(TDBImage, TImage, Property("DataField", &TDBImage::DataField, &TDBImage::SetDataField),
                 Property("DataSource", &TDBImage::DataSource, &TDBImage::SetDataSource))

TDBImage::TDBImage(TComponent* AOwner) : TImage(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
}

TDBImage::~TDBImage() {
  FDataLink->OnDataChange = nullptr;
  FDataLink.reset();
}

void TDBImage::DataChange() {
  TField* field = FDataLink->Field();
  // With no field bound or a null value, the picture is emptied rather than left showing the
  // previous record.
  if (!field || field->IsNull()) return Picture()->SetGraphic(nullptr);
  try {
    LoadPictureFromBytes(field->AsString(), *Picture());
  } catch (const std::exception& e) {
    Picture()->SetGraphic(nullptr);
    Application->HandleException(e);
  }
}

KEL_DEFINE_CLASS(TDBMemo, TRichEdit, Property("DataField", &TDBMemo::DataField, &TDBMemo::SetDataField),
                 Property("DataSource", &TDBMemo::DataSource, &TDBMemo::SetDataSource))

TDBMemo::TDBMemo(TComponent* AOwner) : TRichEdit(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
  FDataLink->OnUpdateData = [this](TObject*) {
    if (TField* field = FDataLink->Field()) field->SetAsString(Text());  // the copy moves into the record
  };
}

TDBMemo::~TDBMemo() {
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
  FDataLink.reset();
}

void TDBMemo::DataChange() {
  TField* field = FDataLink->Field();
  // The engine shows the record's own bytes: no copy of them.
  AdoptText(field ? field->Value().Shared() : nullptr);
}

// Short-circuits: a read-only memo never asks the link to put the data set into edit mode.
bool TDBMemo::CanEdit() { return !ReadOnly() && FDataLink->Edit(); }

void TDBMemo::Edited() { FDataLink->Modified(); }

}  // namespace kel
