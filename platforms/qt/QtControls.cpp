// Peers of the controls Qt has a widget for: edit, push and glyph buttons, check box, speed
// button.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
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

 protected:
  // The mouse's own selections go through the model: a double-click takes a word, a third click
  // the whole text, a middle click pastes the primary selection where it lands. Qt's own
  // handling of the primary selection is left out: the model decides what may be offered.
  void mousePressEvent(QMouseEvent* ev) override {
    auto* edit = dynamic_cast<TEdit*>(Control);
    const bool triple = FSinceDoubleClick.isValid() &&
                        FSinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
                        (ev->position() - FDoubleClickAt).manhattanLength() < QApplication::startDragDistance();
    FSinceDoubleClick.invalidate();
    if (!edit || (ev->button() == Qt::LeftButton && !triple)) return LinkedText<QLineEdit>::mousePressEvent(ev);
    if (ev->button() == Qt::LeftButton) {
      setFocus(Qt::MouseFocusReason);
      return Guarded([&] { edit->SelectAll(); });
    }
    if (ev->button() != Qt::MiddleButton) return LinkedText<QLineEdit>::mousePressEvent(ev);
    setFocus(Qt::MouseFocusReason);
    const size_t at = Offset(*edit, cursorPositionAt(ev->position().toPoint()));
    Guarded([&] { edit->PastePrimaryAt(at); });
  }
  void mouseDoubleClickEvent(QMouseEvent* ev) override {
    auto* edit = dynamic_cast<TEdit*>(Control);
    if (!edit || ev->button() != Qt::LeftButton) return LinkedText<QLineEdit>::mouseDoubleClickEvent(ev);
    const size_t at = Offset(*edit, cursorPositionAt(ev->position().toPoint()));
    Guarded([&] { edit->SelectWordAt(at); });
    FSinceDoubleClick.start();
    FDoubleClickAt = ev->position();
  }
  void mouseReleaseEvent(QMouseEvent* ev) override {
    if (ev->button() != Qt::LeftButton && ev->button() != Qt::MiddleButton)
      LinkedText<QLineEdit>::mouseReleaseEvent(ev);
  }

 private:
  QPointer<MaskStyle> FMask;
  QElapsedTimer FSinceDoubleClick;
  QPointF FDoubleClickAt;
  int Characters(int position) const { return static_cast<int>(Utf8Length(FromQ(text().left(position)))); }
  // The byte offset into the model's text of a position Qt counts in the text it shows.
  static size_t Offset(const TEdit& edit, int position) {
    const std::string& t = edit.Text();
    if (!edit.PasswordChar()) return FromQ(ToQ(t).left(position)).size();
    size_t at = 0;
    for (int i = 0; i < position && at < t.size(); ++i) at += Utf8CharSize(t, at);
    return at;
  }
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
