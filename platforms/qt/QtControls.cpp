// Peers of the controls Qt has a widget for: push and glyph buttons, check box, speed button;
// and the one-line edit, whose widget is our own (QtLineEdit.h).
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "host/base/Utf8.h"
#include "host/controls/Buttons.h"
#include "host/controls/StdCtrls.h"
#include "platforms/qt/QtInternal.h"
#include "platforms/qt/QtLineEdit.h"
#include "platforms/qt/QtLinked.h"

namespace kel::qt {

namespace {

// A click Qt recognises on the button is the control's click in the model.
template <class Widget>
void ClickThrough(Widget* w) {
  QObject::connect(w, &QAbstractButton::clicked, w, [w] {
    if (w->Control) Guarded([w] { w->Control->Click(); });
  });
}

// The first image of a strip of `numGlyphs`, at its own size.
void ShowGlyph(QAbstractButton* b, const TBitmap& glyph, int numGlyphs) {
  if (glyph.Empty()) return b->setIcon(QIcon());
  const int n = std::max(numGlyphs, 1);
  b->setIcon(QIcon(QPixmap::fromImage(ToQImage(glyph, true, n))));
  b->setIconSize(QSize(glyph.Width() / n, glyph.Height()));
}

// The style draws the focus of buttons and check boxes only after it was moved by keys; here
// the control that takes the keys is always marked, as dialogs do.
void ShowFocus(QStyleOption& opt) {
  if (opt.state & QStyle::State_HasFocus) opt.state |= QStyle::State_KeyboardFocusChange;
}

class ButtonWidget : public Linked<QPushButton> {
 public:
  ButtonWidget() {
    setAutoDefault(false);
    ClickThrough(this);
    // The default button's mark depends on where the focus is.
    connect(qApp, &QApplication::focusChanged, this, [this] {
      if (isDefault()) update();
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // As on every desktop: the default button is marked only while no other button has the
    // focus (Enter clicks the focused button then).
    if (AnotherButtonFocused()) opt.features &= ~QStyleOptionButton::DefaultButton;
    ShowFocus(opt);
    p.drawControl(QStyle::CE_PushButton, opt);
  }

 private:
  bool AnotherButtonFocused() const {
    TForm* form = Control ? Control->ParentForm() : nullptr;
    TWinControl* focus = form ? form->ActiveControl() : nullptr;
    return focus && focus != Control && dynamic_cast<IDialogButton*>(focus);
  }
};

class CheckWidget : public Linked<QCheckBox> {
 public:
  CheckWidget() { ClickThrough(this); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    ShowFocus(opt);
    p.drawControl(QStyle::CE_CheckBox, opt);
  }
  void nextCheckState() override {}  // the model toggles; its state comes back through the peer
};

// A speed button never takes the focus, so it needs no key routing.
class SpeedWidget : public QToolButton, public ModelLink {
 public:
  SpeedWidget() {
    setCheckable(true);
    ClickThrough(this);
  }

 protected:
  void nextCheckState() override {}
};

class EditPeer : public QtPeer {
 public:
  explicit EditPeer(TEdit& e) : QtPeer(e) { Attach(new LineEdit); }
  std::string ShownText() const override { return Line()->Shown(); }
  std::string ShownSelection() const override { return Line()->ShownSelection(); }

 protected:
  LineEdit* Line() const { return static_cast<LineEdit*>(FWidget.data()); }
  void Update(TAspect a) override {
    auto& e = static_cast<TEdit&>(FControl);
    if (a == TAspect::Text) Line()->TextChanged();
    if (a == TAspect::Selection) Line()->SelectionChanged();
    if (a == TAspect::Text || a == TAspect::Selection) LineEditChanged(Line());
    if (a == TAspect::Style) Line()->StyleChanged();
    // An edit shows the text cursor unless the model asks for another.
    if (a == TAspect::Cursor && e.Cursor() != crHandPoint) Line()->setCursor(Qt::IBeamCursor);
    // What a person selects becomes the primary selection (never a secret's: the model refuses).
    if (a == TAspect::Selection) e.SelectionToPrimary();
  }
};

class ButtonPeer : public QtPeer {
 public:
  explicit ButtonPeer(TButton& b) : QtPeer(b) { Attach(new ButtonWidget); }
  std::string ShownText() const override { return FromQ(Button()->text()); }

 protected:
  QPushButton* Button() const { return static_cast<QPushButton*>(FWidget.data()); }
  void Update(TAspect a) override {
    auto& b = static_cast<TButton&>(FControl);
    if (a == TAspect::Caption) Button()->setText(ToQ(b.Caption()));
    if (a == TAspect::Style) Button()->setDefault(b.Default());
    if (auto* bb = dynamic_cast<TBitBtn*>(&b)) {
      if (a == TAspect::Image) ShowGlyph(Button(), *bb->Glyph(), bb->NumGlyphs());
      if (a == TAspect::Style)
        Button()->setLayoutDirection(bb->Layout() == blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
    }
  }
};

class CheckPeer : public QtPeer {
 public:
  explicit CheckPeer(TCheckBox& c) : QtPeer(c) { Attach(new CheckWidget); }
  std::string ShownText() const override { return FromQ(Check()->text()); }

 protected:
  QCheckBox* Check() const { return static_cast<QCheckBox*>(FWidget.data()); }
  void Update(TAspect a) override {
    auto& c = static_cast<TCheckBox&>(FControl);
    if (a == TAspect::Caption) Check()->setText(ToQ(c.Caption()));
    if (a == TAspect::State) {
      Check()->setTristate(c.State() == cbGrayed);
      Check()->setCheckState(c.State() == cbChecked  ? Qt::Checked
                             : c.State() == cbGrayed ? Qt::PartiallyChecked
                                                     : Qt::Unchecked);
    }
    if (a == TAspect::Style)
      Check()->setLayoutDirection(c.Alignment() == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
  }
};

class SpeedPeer : public QtPeer {
 public:
  explicit SpeedPeer(TSpeedButton& b) : QtPeer(b) { Attach(new SpeedWidget); }
  std::string ShownText() const override { return FromQ(Tool()->text()); }

 protected:
  QToolButton* Tool() const { return static_cast<QToolButton*>(FWidget.data()); }
  void Update(TAspect a) override {
    auto& b = static_cast<TSpeedButton&>(FControl);
    if (a == TAspect::Caption) Tool()->setText(ToQ(TControl::StripAccelerator(b.Caption())));
    if (a == TAspect::State) Tool()->setChecked(b.Down());
    if (a == TAspect::Style) Tool()->setAutoRaise(b.Flat());
    if (a == TAspect::Image || a == TAspect::Caption) {
      ShowGlyph(Tool(), *b.Glyph(), b.NumGlyphs());
      const bool both = !b.Glyph()->Empty() && !b.Caption().empty();
      Tool()->setToolButtonStyle(both                 ? Qt::ToolButtonTextBesideIcon
                                 : b.Glyph()->Empty() ? Qt::ToolButtonTextOnly
                                                      : Qt::ToolButtonIconOnly);
    }
  }
};

}  // namespace

std::unique_ptr<TControlPeer> CreateControlPeer(TControl& c) {
  if (auto* e = dynamic_cast<TEdit*>(&c)) return std::make_unique<EditPeer>(*e);
  if (auto* b = dynamic_cast<TButton*>(&c)) return std::make_unique<ButtonPeer>(*b);
  if (auto* x = dynamic_cast<TCheckBox*>(&c)) return std::make_unique<CheckPeer>(*x);
  if (auto* s = dynamic_cast<TSpeedButton*>(&c)) return std::make_unique<SpeedPeer>(*s);
  return nullptr;
}

}  // namespace kel::qt
