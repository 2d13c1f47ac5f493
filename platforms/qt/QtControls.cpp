// Peers of the controls Qt has a widget for: edit, push and glyph buttons, check box, speed
// button.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPixmap>
#include <QProxyStyle>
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

// Draws a password edit's characters as the model's PasswordChar, so that the edit can be a
// password field to Qt (which screen readers never read) and still look as the model says.
class MaskStyle : public QProxyStyle {
 public:
  explicit MaskStyle(char mask) : Mask(static_cast<unsigned char>(mask)) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* answer) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return Mask;
    if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }
  const int Mask;
};

class EditWidget : public LinkedText<QLineEdit> {
 public:
  EditWidget() {
    // Every change goes through the model: no context menu or dropping that would bypass it.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
    // A click or a drag in the text moves the caret and the selection there: the model follows,
    // so that typing goes where the person sees the caret and replaces what they see selected.
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { SelectionToModel(); });
    connect(this, &QLineEdit::selectionChanged, this, [this] { SelectionToModel(); });
  }
  bool FromModel = false;  // the peer is applying the model's state

  void SetMask(char mask) {
    const int want = static_cast<unsigned char>(mask);
    if (FMask ? FMask->Mask == want : want == 0) return;
    QPointer<MaskStyle> old = FMask;
    if (want) {
      FMask = new MaskStyle(mask);
      FMask->setParent(this);
    }
    setEchoMode(want ? QLineEdit::Password : QLineEdit::Normal);
    setStyle(want ? FMask.data() : nullptr);
    if (!want) FMask = nullptr;
    delete old;
  }

 private:
  QPointer<MaskStyle> FMask;
  int Characters(int position) const { return static_cast<int>(Utf8Length(FromQ(text().left(position)))); }
  void SelectionToModel() {
    auto* edit = dynamic_cast<TEdit*>(Control);
    if (FromModel || !edit) return;
    const int caret = cursorPosition();
    const int anchor = !hasSelectedText() ? caret : selectionStart() == caret ? selectionEnd() : selectionStart();
    Guarded([&] {
      edit->SetSelStart(Characters(anchor));
      edit->SetSelLength(Characters(caret) - Characters(anchor));
    });
  }
};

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
  explicit EditPeer(TEdit& e) : QtPeer(e) { Attach(new EditWidget); }
  std::string ShownText() const override { return FromQ(Edit()->text()); }

 protected:
  QLineEdit* Edit() const { return static_cast<QLineEdit*>(FWidget.data()); }
  void Update(TAspect a) override {
    auto& e = static_cast<TEdit&>(FControl);
    const bool old = std::exchange(static_cast<EditWidget*>(Edit())->FromModel, true);
    // The model's display text: a password shows its own PasswordChar, not Qt's echo dots.
    if (a == TAspect::Text) {
      static_cast<EditWidget*>(Edit())->SetMask(e.PasswordChar());
      Edit()->setText(ToQ(e.DisplayText()));
    }
    if (a == TAspect::Text || a == TAspect::Selection) {
      // Qt counts UTF-16 units; a password shows one character per character.
      auto position = [&e](size_t offset) {
        const std::string_view before = std::string_view(e.Text()).substr(0, offset);
        return static_cast<int>(e.PasswordChar() ? static_cast<qsizetype>(Utf8Length(before)) : ToQ(before).size());
      };
      const int caret = position(e.CaretOffset()), anchor = position(e.AnchorOffset());
      if (caret == anchor)
        Edit()->setCursorPosition(caret);
      else
        Edit()->setSelection(anchor, caret - anchor);
    }
    if (a == TAspect::Style) Edit()->setReadOnly(e.ReadOnly());
    static_cast<EditWidget*>(Edit())->FromModel = old;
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
