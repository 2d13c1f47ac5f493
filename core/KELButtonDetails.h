// The description of one dialog button: its values are kept at all times and every change is
// carried to a live button, directly when the description belongs to a button control, and
// always through OnChange.
#pragma once
#include <memory>
#include <string>

#include "host/controls/Buttons.h"

namespace kel {

class TKELButtonDetails : public TPersistent {
  KEL_CLASS(TKELButtonDetails)
 public:
  // AOwner is the associated object: nil, a TBitBtn, a TSpeedButton or anything else. It is
  // not owned; only button controls receive the values directly.
  explicit TKELButtonDetails(TObject* AOwner);
  ~TKELButtonDetails() override;
  TKELButtonDetails(const TKELButtonDetails&) = delete;
  TKELButtonDetails& operator=(const TKELButtonDetails&) = delete;

  TBitmap* Glyph() const { return FGlyph.get(); }
  // Copies Value (nil empties the glyph); the description never keeps a reference to it.
  void SetGlyph(const TBitmap* Value);
  void Setglyph(const TBitmap* Value) { SetGlyph(Value); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool ConfirmOnPress() const { return FConfirmOnPress; }
  void SetConfirmOnPress(bool Value);
  const std::string& ConfirmMessage() const { return FConfirmMessage; }
  void SetConfirmMessage(const std::string& Value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  void SetSHint(bool Value) { SetShowHint(Value); }

  TObject* AssociatedObject() const { return FAssociated; }
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent e) { FOnChange = std::move(e); }

  // Repaints the associated button, if it is one, then raises OnChange.
  void Invalidate();

 private:
  TBitBtn* BitBtn() const { return dynamic_cast<TBitBtn*>(FAssociated); }
  TSpeedButton* SpeedButton() const { return dynamic_cast<TSpeedButton*>(FAssociated); }

  bool FVisible = true;
  bool FConfirmOnPress = false;
  bool FEnabled = true;
  std::string FConfirmMessage;
  std::string FCaption;
  std::unique_ptr<TBitmap> FGlyph;
  std::string FHint;
  bool FShowHint = false;
  TObject* FAssociated;
  TNotifyEvent FOnChange;
};

}  // namespace kel
