// Controls for choosing: the drop-down list, radio buttons and the group box that frames them,
// and the paint box whose picture the application draws.
#pragma once
#include <memory>

#include "host/controls/StdCtrls.h"
#include "host/objects/Strings.h"

namespace kel {

// A drop-down list of fixed items: one of them (or none) is chosen.
class TComboBox : public TWinControl {
  KEL_CLASS(TComboBox)
 public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;
  TStrings* Items() const { return FItems.get(); }
  void SetItems(const TStrings* v) { FItems->Assign(v); }
  // -1 when nothing is chosen. Setting it raises no OnChange; a person's choice does.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int v);
  // The chosen item's text ("" when none).
  std::string Text() const;
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent e) { FOnChange = std::move(e); }
  // A person picks the item of that text: chosen, then OnChange.
  bool SelectItem(const std::string& path) override;
  void Choose(int index);
  // Up and Down choose the item before or after, Home and End the first or last, as a closed
  // drop-down list does.
  bool HandleKey(TKey key, TShiftState shift) override;

 protected:
  void HandleChar(char Key) override;

 private:
  std::unique_ptr<TStringList> FItems;
  int FItemIndex = -1;
  TNotifyEvent FOnChange;
};

// One of a group: checking it unchecks the other radio buttons of the same parent.
class TRadioButton : public TWinControl {
  KEL_CLASS(TRadioButton)
 public:
  explicit TRadioButton(TComponent* AOwner);
  bool Checked() const { return FChecked; }
  // Checking raises OnClick (as a person's click does); unchecking is silent.
  void SetChecked(bool v);
  void Click() override;
  // The arrows move to the radio button before or after in the group and check it.
  bool HandleKey(TKey key, TShiftState shift) override;
  // The group is one stop of the Tab key: its checked button, or its first when none is.
  bool IsGroupTabStop() const;

 private:
  bool FChecked = false;
};

// A frame with a caption around related controls.
class TGroupBox : public TWinControl {
  KEL_CLASS(TGroupBox)
 public:
  explicit TGroupBox(TComponent* AOwner);
};

// A rectangle the application paints in OnPaint. The picture is kept as drawing operations:
// Repaint draws it anew (through OnPaint) and the platform shows what was drawn.
class TPaintBox : public TGraphicControl {
  KEL_CLASS(TPaintBox)
 public:
  explicit TPaintBox(TComponent* AOwner);
  ~TPaintBox() override;
  // Draws on the box's picture while OnPaint runs; measures only otherwise.
  TCanvas* Canvas() const { return FCanvas.get(); }
  const TNotifyEvent& OnPaint() const { return FOnPaint; }
  void SetOnPaint(TNotifyEvent e) { FOnPaint = std::move(e); }
  // Clears the picture, raises OnPaint and shows the result.
  void Repaint();
  // The picture as drawn by the last Repaint, in the box's own coordinates.
  const std::vector<TDrawOp>& Picture() const { return FPicture; }
  // A device context for the picture; valid while OnPaint runs.
  HDC PaintHandle() const { return FCanvas->Handle(); }

 private:
  class TRecorder;
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TRecorder> FRecorder;
  std::vector<TDrawOp> FPicture;
  TNotifyEvent FOnPaint;
};

}  // namespace kel
