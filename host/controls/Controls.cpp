/*
 * Implements controls and windowed containers. Each setter stores its value and sends a TAspect to
 * the control's peer through Changed, which does nothing until Realize has made a peer. A
 * container keeps an unowned list of children plus a tab order of its windowed children, and
 * passes font, colour, realisation and layout down to them. The keyboard focus belongs to the
 * form: hiding, disabling or removing a control reports it to the form through ControlRemoved.
 * AlignControls lays out aligned children after size, visibility or alignment changes, and
 * FindControl and AllControls walk the child lists depth first.
 */
#include "host/controls/Controls.h"

#include <algorithm>

#include "host/base/ScopeGuard.h"
#include "host/controls/Forms.h"

namespace kel {

KEL_DEFINE_CLASS(TControl, TComponent, Property("Left", &TControl::Left, &TControl::SetLeft),
                 Property("Top", &TControl::Top, &TControl::SetTop),
                 Property("Width", &TControl::Width, &TControl::SetWidth),
                 Property("Height", &TControl::Height, &TControl::SetHeight),
                 Property("Align", &TControl::Align, &TControl::SetAlign).Default(alNone),
                 Property("Caption", &TControl::Caption, &TControl::SetCaption),
                 Property("Color", &TControl::Color, &TControl::SetColor).StoredIf([](const TObject& o) {
                   // Color is stored only while the control does not follow its parent's colour;
                   // the same rule applies to Font below.
                   return !static_cast<const TControl&>(o).ParentColor();
                 }),
                 Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true),
                 Property("Font", &TControl::Font, &TControl::SetFont).StoredIf([](const TObject& o) {
                   return !static_cast<const TControl&>(o).ParentFont();
                 }),
                 Property("Hint", &TControl::Hint, &TControl::SetHint),
                 Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(true),
                 Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true),
                 Property("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Default(false),
                 Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true),
                 Property("OnClick", &TControl::OnClick, &TControl::SetOnClick))

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(new TFont) {
  FFont->SetOnChange([this](TObject*) {
    // A font set on the control itself stops it following its parent's.
    if (!FFollowingParent) FParentFont = false;
    FontChanged();
  });
}

TControl::~TControl() {
  // The peer goes before the parent link; RemoveControl also tells the form, so the focus leaves
  // this control.
  FPeer.reset();
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  // The old parent lets go first. InsertControl then sets FParent, and null simply detaches the
  // control.
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->FParent) c = c->FParent;
  // Null when the topmost ancestor is not a form, for example for a panel that was never put on
  // one.
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // An unchanged rectangle returns early, so no change reaches the peer and no layout runs.
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  FLeft = ALeft, FTop = ATop, FWidth = AWidth, FHeight = AHeight;
  Changed(TAspect::Bounds);
  // Only aligned controls make the parent lay out again. The parent's FAligning guard stops this
  // from recursing while it places its children.
  if (FParent && FAlign != alNone) FParent->AlignControls();
}

void TControl::SetAlign(TAlign v) {
  // There is no equality check here, so every call runs a layout.
  FAlign = v;
  if (FParent) FParent->AlignControls();
}

void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  Changed(TAspect::Visible);
  // The control is already hidden when the form is told, so the form does not pick it again.
  if (!v) DropFocus();
  if (FParent && FAlign != alNone) FParent->AlignControls();
}

void TControl::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  Changed(TAspect::Enabled);
  if (!v) DropFocus();
}

void TControl::DropFocus() {
  // A hidden or disabled control (or one inside it) must not keep the keyboard: Enter or Space
  // would press a button that no one can see or use.
  TForm* form = ParentForm();
  // A form that hides or disables itself keeps its own active control.
  if (form && form != this) form->ControlRemoved(this);
}

bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->FParent) {
    if (!c->FVisible) return false;
    // The root must be a form that is shown; a control on no form never counts as showing.
    if (!c->FParent) return dynamic_cast<const TForm*>(c) && static_cast<const TForm*>(c)->IsShown();
  }
  return false;
}

bool TControl::EffectivelyEnabled() const {
  for (const TControl* c = this; c; c = c->FParent)
    if (!c->FEnabled) return false;
  return true;
}

void TControl::SetCaption(const std::string& v) {
  if (v == FCaption) return;
  FCaption = v;
  Changed(TAspect::Caption);
  CaptionChanged();
}

void TControl::SetParentFont(bool v) {
  FParentFont = v;
  // Switching it on copies the parent's font at once; switching it off keeps the current font.
  if (v && FParent) ParentFontChanged(*FParent->Font());
}

void TControl::ParentFontChanged(const TFont& parentFont) {
  if (!FParentFont) return;
  FFollowingParent = true;
  // Assign raises the font's OnChange, which sends the Font change and, in a TWinControl, passes
  // the font on to its children.
  FFont->Assign(&parentFont);
  FFollowingParent = false;
}

void TControl::FontChanged() { Changed(TAspect::Font); }

void TControl::SetColor(TColor v) {
  // Cleared before the equality check, so setting even the current colour stops the control from
  // following its parent.
  FParentColor = false;
  if (v == FColor) return;
  FColor = v;
  Changed(TAspect::Color);
}

void TControl::SetParentColor(bool v) {
  FParentColor = v;
  if (v && FParent) ParentColorChanged(FParent->Color());
}

void TControl::ParentColorChanged(TColor parentColor) {
  // Propagation stops here at any control that keeps its own colour or already has this one; its
  // children follow that control, not the grandparent.
  if (!FParentColor || FColor == parentColor) return;
  FColor = parentColor;
  Changed(TAspect::Color);
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (TControl* c : w->FControls) c->ParentColorChanged(FColor);
}

void TControl::SetHint(const std::string& v) {
  FHint = v;
  Changed(TAspect::Hint);
}

void TControl::SetShowHint(bool v) {
  FShowHint = v;
  Changed(TAspect::Hint);
}

void TControl::SetCursor(TCursor v) {
  FCursor = v;
  Changed(TAspect::Cursor);
}

void TControl::Click() {
  if (FOnClick) FOnClick(this);
}

void TControl::Invalidate() {
  ++FInvalidateCount;
  Changed(TAspect::Image);
}

void TControl::Realize() {
  if (!FPeer) FPeer = CurrentPlatform().CreatePeer(*this);
}

void TControl::Unrealize() { FPeer.reset(); }

void TControl::Changed(TAspect aspect) const {
  if (FPeer) FPeer->Changed(aspect);
}

// A single '&' is dropped and "&&" becomes '&': "Save && &Quit" gives "Save & Quit". A trailing
// lone '&' is dropped.
std::string TControl::StripAccelerator(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

TSize TControl::TextExtent(const std::string& text) const { return CurrentPlatform().TextExtent(*FFont, text); }

KEL_DEFINE_CLASS(TGraphicControl, TControl)

KEL_DEFINE_CLASS(TWinControl, TControl, Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder),
                 Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false),
                 Property("OnKeyPress", &TWinControl::OnKeyPress, &TWinControl::SetOnKeyPress)
                     .Type("TKeyPressEvent")
                     .Args({"Sender", "Key"}),
                 Property("OnEnter", &TWinControl::OnEnter, &TWinControl::SetOnEnter),
                 Property("OnExit", &TWinControl::OnExit, &TWinControl::SetOnExit))

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Owned components go first, while this object is still whole: they unhook from us.
  DestroyComponents();
  // Children owned elsewhere only lose their parent.
  while (!FControls.empty()) FControls.back()->SetParent(nullptr);
}

void TWinControl::InsertControl(TControl* AControl) {
  FControls.push_back(AControl);
  AControl->FParent = this;
  // Only windowed children enter the tab order, and they go last; TabList relies on this for its
  // static_cast.
  if (dynamic_cast<TWinControl*>(AControl)) FTabOrder.push_back(AControl);
  // The child takes the parent's font and colour unless it keeps its own.
  AControl->ParentFontChanged(*Font());
  AControl->ParentColorChanged(Color());
  // A child added to an already realised parent gets its peer at once.
  if (Peer()) AControl->Realize();
  if (AControl->Align() != alNone) AlignControls();
}

void TWinControl::RemoveControl(TControl* AControl) {
  // The form is told while the child still hangs under this parent, so it can move the focus away.
  if (TForm* form = ParentForm()) form->ControlRemoved(AControl);
  AControl->Unrealize();
  std::erase(FControls, AControl);
  std::erase(FTabOrder, AControl);
  AControl->FParent = nullptr;
  AlignControls();
}

int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  auto& list = Parent()->FTabOrder;
  // The index in the parent's tab order, or -1 for a control with no parent.
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int v) {
  if (!Parent()) return;
  auto& list = Parent()->FTabOrder;
  std::erase(list, this);
  // A negative value puts the control last and a large one is clamped: with [A,B,C],
  // C.SetTabOrder(0) gives [C,A,B].
  const size_t at = v < 0 ? list.size() : std::min(static_cast<size_t>(v), list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

std::vector<TWinControl*> TWinControl::TabList() const {
  std::vector<TWinControl*> out;
  for (TControl* c : FTabOrder) {
    auto* w = static_cast<TWinControl*>(c);
    if (w->TabStop()) out.push_back(w);
    // A container's children are listed even when the container is no tab stop itself; visibility
    // and enabled state are not checked here.
    auto inner = w->TabList();
    out.insert(out.end(), inner.begin(), inner.end());
  }
  return out;
}

bool TWinControl::CanFocus() const {
  TForm* form = ParentForm();
  if (!form) return false;
  // Every control up to the form must be visible and enabled; whether the form is shown is not
  // checked here.
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const {
  TForm* form = ParentForm();
  return form && form->ActiveControl() == this;
}

void TWinControl::SetFocus() {
  TForm* form = ParentForm();
  if (!form) return;
  // Throws only on a shown form; on a hidden form the active control is recorded anyway.
  if (form->IsShown() && !CanFocus()) throw EInvalidOperation("cannot focus a disabled or invisible window");
  form->SetActiveControl(this);
}

void TWinControl::KeyPress(char& Key) {
  if (FOnKeyPress) FOnKeyPress(this, Key);
}

void TWinControl::TypeChar(char Key) {
  KeyPress(Key);
  // A handler that sets Key to 0 swallows the character.
  if (Key != 0) HandleChar(Key);
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  // The own peer is updated first; children that keep their own font ignore the call.
  for (TControl* c : FControls) c->ParentFontChanged(*Font());
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Computed before the base call changes the size. A pure move leaves the children's layout
  // alone.
  const bool resized = AWidth != Width() || AHeight != Height();
  TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (resized) AlignControls();
}

void TWinControl::AlignControls() {
  if (FAligning) return;
  FAligning = true;
  // The guard clears FAligning even when a SetBounds throws, so layout does not stay blocked.
  TScopeGuard done([this] { FAligning = false; });
  TRect r = AlignRect();
  auto place = [&](TAlign which) {
    for (TControl* c : FControls) {
      if (c->Align() != which || !c->Visible()) continue;
      switch (which) {
        case alTop:
          c->SetBounds(r.Left, r.Top, r.Width(), c->Height()), r.Top += c->Height();
          break;
        case alBottom:
          c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height()), r.Bottom -= c->Height();
          break;
        case alLeft:
          c->SetBounds(r.Left, r.Top, c->Width(), r.Height()), r.Left += c->Width();
          break;
        case alRight:
          c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), r.Height()), r.Right -= c->Width();
          break;
        case alClient:
          c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
          break;
        case alNone:
          break;
      }
    }
  };
  // Each pass takes its space from what is left of r, and hidden children take none. In a 200x100
  // client, an alTop child 20 high gets (0,0,200,20) and an alClient child then gets
  // (0,20,200,80).
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
}

void TWinControl::Realize() {
  // The parent's peer comes first and the children's after; Unrealize reverses this order.
  TControl::Realize();
  for (TControl* c : FControls) c->Realize();
}

void TWinControl::Unrealize() {
  for (TControl* c : FControls) c->Unrealize();
  TControl::Unrealize();
}

TControl* FindControl(const TWinControl& root, const std::string& name) {
  for (TControl* c : AllControls(root))
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

std::vector<TControl*> AllControls(const TWinControl& root) {
  std::vector<TControl*> out;
  for (int i = 0; i < root.ControlCount(); ++i) {
    TControl* c = root.Controls(i);
    // Preorder in the order the children were inserted, each followed by everything below it.
    out.push_back(c);
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
      auto inner = AllControls(*w);
      out.insert(out.end(), inner.begin(), inner.end());
    }
  }
  return out;
}

}  // namespace kel
