/*
 * Implements the combo box, radio button, group box and paint box controls. The combo box keeps
 * ItemIndex within its item list and moves it by keys or typed letters through Choose, which
 * raises OnChange only on a real change. Radio buttons under one parent uncheck one another, and
 * arrow keys move the check through them in tab order. The paint box records what its OnPaint
 * handler draws into a list of drawing operations and then invalidates itself.
 */
#include "host/controls/ChoiceCtrls.h"

#include <algorithm>
#include <vector>

#include "host/base/ScopeGuard.h"

namespace kel {

KEL_DEFINE_CLASS(TComboBox, TWinControl,
                 Property("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex).Default(-1),
                 Property("Items", &TComboBox::Items, &TComboBox::SetItems),
                 Property("Text", &TComboBox::Text, nullptr).Stored(false))

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {
  SetTabStop(true);
  SetBounds(0, 0, 145, 21);
  FItems->SetOnChange([this](TObject*) {
    // When the list shrinks past the selection, the index drops to -1 directly, with no Selection
    // change and no OnChange.
    if (FItemIndex >= FItems->Count()) FItemIndex = -1;
    Changed(TAspect::Items);
  });
}

// The handler is detached first, so a change the list reports while it is being destroyed no
// longer reaches the box.
TComboBox::~TComboBox() { FItems->SetOnChange(nullptr); }

void TComboBox::SetItemIndex(int v) {
  // Any index out of range becomes -1 (no selection), e.g. 7 with three items, or -5. On an empty
  // list every index becomes -1.
  if (v < -1 || v >= FItems->Count()) v = -1;
  if (v == FItemIndex) return;
  FItemIndex = v;
  Changed(TAspect::Selection);
}

std::string TComboBox::Text() const { return FItemIndex < 0 ? std::string() : FItems->Strings(FItemIndex); }

// SetItemIndex, which the ItemIndex property uses, never fires OnChange. Choose fires it only for
// an index in range that differs from the current one.
void TComboBox::Choose(int index) {
  if (index < 0 || index >= FItems->Count() || index == FItemIndex) return;
  SetItemIndex(index);
  if (FOnChange) FOnChange(this);
}

bool TComboBox::SelectItem(const std::string& path) {
  const int index = FItems->IndexOf(path);
  if (index < 0) return false;
  Choose(index);
  return true;
}

bool TComboBox::HandleKey(TKey key, TShiftState shift) {
  if (!shift.Empty()) return false;
  // `last` is -1 for an empty list, and Choose then refuses every index, so the keys are still
  // consumed. From -1, both Up and Down select item 0.
  const int last = FItems->Count() - 1;
  switch (key) {
    case TKey::Up:
      Choose(std::max(FItemIndex - 1, 0));
      return true;
    case TKey::Down:
      Choose(std::min(FItemIndex + 1, last));
      return true;
    case TKey::Home:
      Choose(0);
      return true;
    case TKey::End:
      Choose(last);
      return true;
    default:
      return false;
  }
}

void TComboBox::HandleChar(char Key) {
  // Typing a letter moves to the next item that starts with it, as a closed drop-down list does.
  const int n = FItems->Count();
  // The search starts after the current item and wraps around. With 4 items and index 2 it checks
  // 3, 0, 1, 2; with index -1 it starts at 0. With no items the loop never runs, so there is no
  // modulo by zero. Only the first byte of each item is compared.
  for (int i = 1; i <= n; ++i) {
    const int at = (FItemIndex + i + n) % n;
    const std::string& s = FItems->Strings(at);
    if (!s.empty() && std::tolower(static_cast<unsigned char>(s[0])) == std::tolower(static_cast<unsigned char>(Key)))
      return Choose(at);
  }
}

KEL_DEFINE_CLASS(TRadioButton, TWinControl,
                 Property("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false))

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(true);
  SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetChecked(bool v) {
  if (v == FChecked) return;
  FChecked = v;
  Changed(TAspect::State);
  // Each sibling under the same parent is unchecked; siblings that are already unchecked return at
  // once.
  if (!v) return;
  if (TWinControl* parent = Parent())
    for (int i = 0; i < parent->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i)); other && other != this)
        other->SetChecked(false);
  // The base Click is called by name because this class's own Click does nothing once the button
  // is checked. OnClick fires only on becoming checked, after the siblings are cleared.
  TWinControl::Click();
}

void TRadioButton::Click() {
  // Clicking a checked button does nothing, so a click can never uncheck a radio button.
  if (!FChecked) SetChecked(true);
}

namespace {
// The radio buttons of `button`'s group a person can reach, in tab order.
std::vector<TRadioButton*> Group(const TRadioButton& button) {
  std::vector<TRadioButton*> out;
  if (TWinControl* parent = button.Parent())
    for (TWinControl* w : parent->TabList())
      if (auto* r = dynamic_cast<TRadioButton*>(w); r && r->Parent() == parent && r->CanFocus()) out.push_back(r);
  return out;
}
}  // namespace

bool TRadioButton::HandleKey(TKey key, TShiftState shift) {
  if (!shift.Empty()) return false;
  const bool back = key == TKey::Up || key == TKey::Left;
  if (!back && key != TKey::Down && key != TKey::Right) return false;
  const auto group = Group(*this);
  const auto it = std::find(group.begin(), group.end(), this);
  // The key is still consumed when this button is not in the group or stands alone.
  if (it == group.end() || group.size() < 2) return true;
  const size_t at = static_cast<size_t>(it - group.begin());
  // Going back adds size - 1, which steps back one place without going below 0. For example, with
  // 3 buttons going back from 0 gives (0 + 2) % 3 = 2.
  TRadioButton* next = group[(at + (back ? group.size() - 1 : 1)) % group.size()];
  next->SetFocus();
  // Click checks the new button, so the check follows the focus.
  next->Click();
  return true;
}

// At most one button per group is a tab stop: a checked or focused button, or else the first
// button in tab order when no other button of the group is checked or focused.
bool TRadioButton::IsGroupTabStop() const {
  if (FChecked || Focused()) return true;
  const auto group = Group(*this);
  for (const TRadioButton* r : group)
    if (r->Checked() || r->Focused()) return false;
  return !group.empty() && group.front() == this;
}

KEL_DEFINE_CLASS(TGroupBox, TWinControl)

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 185, 105); }

class TPaintBox::TRecorder : public TDrawSink {
 public:
  explicit TRecorder(std::vector<TDrawOp>& picture) : FPicture(picture) {}
  // Appends each operation to the paint box's FPicture, which it holds by reference.
  void Draw(const TDrawOp& op) override { FPicture.push_back(op); }

 private:
  std::vector<TDrawOp>& FPicture;
};

KEL_DEFINE_CLASS(TPaintBox, TGraphicControl, Property("OnPaint", &TPaintBox::OnPaint, &TPaintBox::SetOnPaint))

TPaintBox::TPaintBox(TComponent* AOwner)
    : TGraphicControl(AOwner), FCanvas(std::make_unique<TCanvas>()), FRecorder(std::make_unique<TRecorder>(FPicture)) {
  SetBounds(0, 0, 105, 105);
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::Repaint() {
  // Cleared on each repaint, so the picture holds only the last OnPaint's operations.
  FPicture.clear();
  {
    TDeviceContext dc(FRecorder.get());
    FCanvas->SetHandle(dc.Handle());
    // Declared after `dc`, so it runs first when the block ends, even if OnPaint throws. The
    // canvas is detached before the device context goes.
    TScopeGuard detach([this] { FCanvas->SetHandle(0); });
    // Each paint starts with the control's own font.
    FCanvas->Font()->Assign(Font());
    if (FOnPaint) FOnPaint(this);
  }
  // This runs only after recording has ended and the canvas is detached.
  Invalidate();
}

}  // namespace kel
