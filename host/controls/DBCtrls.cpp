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
  if (!field || field->IsNull()) return Picture()->SetGraphic(nullptr);
  try {
    LoadPictureFromBytes(field->AsString(), *Picture());
  } catch (const std::exception& e) {
    Picture()->SetGraphic(nullptr);
    Application->HandleException(e);
  }
}

KEL_DEFINE_CLASS(TDBMemo, TMemo, Property("DataField", &TDBMemo::DataField, &TDBMemo::SetDataField),
                 Property("DataSource", &TDBMemo::DataSource, &TDBMemo::SetDataSource))

TDBMemo::TDBMemo(TComponent* AOwner) : TMemo(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
  FDataLink->SetControl(this);
  FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
  FDataLink->OnUpdateData = [this](TObject*) {
    if (TField* field = FDataLink->Field()) field->SetAsString(Text());
  };
}

TDBMemo::~TDBMemo() {
  FDataLink->OnDataChange = nullptr;
  FDataLink->OnUpdateData = nullptr;
  FDataLink.reset();
}

void TDBMemo::DataChange() {
  TField* field = FDataLink->Field();
  SetText(field ? field->AsString() : std::string());
}

void TDBMemo::HandleChar(char Key) {
  if (ReadOnly() || !FDataLink->Edit()) return;
  const uint64_t before = EditCount();
  TMemo::HandleChar(Key);
  if (EditCount() != before) FDataLink->Modified();
}

bool TDBMemo::HandleKey(TKey key, TShiftState shift) {
  const bool ctrl = shift.Contains(ssCtrl), shifted = shift.Contains(ssShift);
  const bool edits = key == TKey::Delete || (key == TKey::Backspace && ctrl) ||
                     (ctrl && !shifted && (key == TKey::X || key == TKey::V)) ||
                     (key == TKey::Insert && shifted && !ctrl);
  if (!edits || shift.Contains(ssAlt)) return TMemo::HandleKey(key, shift);
  if (ReadOnly() || !FDataLink->Edit()) return true;
  const uint64_t before = EditCount();
  TMemo::HandleKey(key, shift);
  if (EditCount() != before) FDataLink->Modified();
  return true;
}

}  // namespace kel
