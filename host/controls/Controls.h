// Controls: the visual model that platforms realise as peers. A control owns its geometry,
// visibility, enabled state, caption, font and colour; every change reaches its peer at once.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/graphics/Graphics.h"
#include "host/platform/Platform.h"

namespace kel {

class TWinControl;
class TForm;

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
KEL_ENUM(TAlign, "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient");

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
KEL_ENUM(TAlignment, "taLeftJustify", "taRightJustify", "taCenter");

using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

class TControl : public TComponent {
  KEL_CLASS(TControl)
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  TForm* ParentForm() const;  // the form this control sits on, or itself when it is one

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  virtual int ClientWidth() const { return FWidth; }
  virtual int ClientHeight() const { return FHeight; }
  virtual void SetClientWidth(int v) { SetWidth(v); }
  virtual void SetClientHeight(int v) { SetHeight(v); }

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign v);
  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool v);
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool v);
  // Visible itself and every parent up to a showing form.
  bool Showing() const;
  // Enabled itself and every parent.
  bool EffectivelyEnabled() const;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& v);
  TFont* Font() const { return FFont.get(); }
  void SetFont(const TFont* v) { FFont->Assign(v); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool v);
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool v);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& v);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool v);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor v);

  const TNotifyEvent& OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent e) { FOnClick = std::move(e); }
  // What a click does: raises OnClick (buttons and check boxes add their own effect first).
  virtual void Click();

  // Selects the item at `path` (lists and trees override); False when there is none.
  virtual bool SelectItem(const std::string& path) {
    (void)path;
    return false;
  }

  // Asks the peer to repaint; counts the requests so that tests can see them.
  void Invalidate();
  int InvalidateCount() const { return FInvalidateCount; }

  TControlPeer* Peer() const { return FPeer.get(); }
  // Creates the peer (and those of children) while the form is on screen; drops it otherwise.
  virtual void Realize();
  virtual void Unrealize();
  // Sends one change to the peer, if there is one.
  void Changed(TAspect aspect) const;

  // Text of the caption as a control shows it: a single '&' marks the accelerator and is hidden.
  static std::string StripAccelerator(const std::string& caption);
  // A measuring canvas with this control's font.
  TSize TextExtent(const std::string& text) const;

 protected:
  // Stores a new value and tells the peer which aspect changed.
  template <class T>
  void Update(T& field, const T& value, TAspect aspect) {
    field = value;
    Changed(aspect);
  }
  virtual void FontChanged();       // the font changed (own or inherited)
  virtual void CaptionChanged() {}  // labels resize here
  void ParentFontChanged(const TFont& parentFont);
  void ParentColorChanged(TColor parentColor);
  void DropFocus();
  friend class TWinControl;

 private:
  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = alNone;
  bool FVisible = true, FEnabled = true;
  std::string FCaption;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true, FFollowingParent = false;
  TColor FColor = clBtnFace;
  bool FParentColor = true;
  std::string FHint;
  bool FShowHint = false;
  TCursor FCursor = crDefault;
  TNotifyEvent FOnClick;
  int FInvalidateCount = 0;
  std::unique_ptr<TControlPeer> FPeer;
};

// A control without a window of its own (labels, images, bevels, speed buttons).
class TGraphicControl : public TControl {
  KEL_CLASS(TGraphicControl)
 public:
  using TControl::TControl;
};

// A control that has children, can take the focus and receives keys.
class TWinControl : public TControl {
  KEL_CLASS(TWinControl)
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);

  // Position in the parent's tab order; setting it moves the others along.
  int TabOrder() const;
  void SetTabOrder(int v);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool v) { FTabStop = v; }
  // Children that can take part in the tab order, in tab order.
  std::vector<TWinControl*> TabList() const;

  bool CanFocus() const;
  bool Focused() const;
  void SetFocus();

  const TKeyPressEvent& OnKeyPress() const { return FOnKeyPress; }
  void SetOnKeyPress(TKeyPressEvent e) { FOnKeyPress = std::move(e); }
  const TNotifyEvent& OnEnter() const { return FOnEnter; }
  void SetOnEnter(TNotifyEvent e) { FOnEnter = std::move(e); }
  const TNotifyEvent& OnExit() const { return FOnExit; }
  void SetOnExit(TNotifyEvent e) { FOnExit = std::move(e); }

  // A character typed into this control: OnKeyPress may change or swallow it, then the
  // control's own handling (an edit inserts it).
  virtual void KeyPress(char& Key);
  void TypeChar(char Key);
  // A key the control handles itself when it has the focus (an editor's arrows, or Tab when it
  // takes tabs); true when it did, and the form does nothing more with it.
  virtual bool HandleKey(TKey key, TShiftState shift) {
    (void)key;
    (void)shift;
    return false;
  }
  // Lays out children with an alignment (alTop, alClient, ...) inside the client area.
  void AlignControls();
  void Realize() override;
  void Unrealize() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 protected:
  virtual void HandleChar(char) {}
  // The part of the client area that aligned children share (a panel keeps its bevels free).
  virtual TRect AlignRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
  void FontChanged() override;
  friend class TControl;
  friend class TForm;
  std::vector<TControl*> FTabOrder;  // children that are TWinControls, in tab order

 private:
  std::vector<TControl*> FControls;
  bool FTabStop = false;
  bool FAligning = false;
  TKeyPressEvent FOnKeyPress;
  TNotifyEvent FOnEnter, FOnExit;
};

// The three steps a window builder takes for every control: name it, put it on `parent`, place it.
template <class C>
C* Place(C* control, TWinControl* parent, const std::string& name, int left, int top, int width, int height) {
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

// Finds a control by name among the components owned by `root` and its descendants' children.
TControl* FindControl(const TWinControl& root, const std::string& name);
// Every control under `root`, depth first, in creation order.
std::vector<TControl*> AllControls(const TWinControl& root);

}  // namespace kel
