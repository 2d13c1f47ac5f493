// The peers: one Qt widget per control, kept in step with the model both ways.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "host/Buttons.h"
#include "host/ExtCtrls.h"
#include "host/Menus.h"
#include "host/StdCtrls.h"
#include "platforms/qt/QtInternal.h"
#include "platforms/qt/QtLinked.h"

namespace kel::qt {

namespace {

// firstOf splits a strip into equal frames and keeps the leftmost one: a 64-wide graphic with
// firstOf 4 gives a 16-wide image. The clear colour is read from the whole graphic's bottom-left
// pixel, which also lies in the first frame.
QImage ToQImage(const TGraphic& g, bool transparent, int firstOf = 1) {
  const int w = firstOf > 1 ? g.Width() / firstOf : g.Width();
  QImage img(std::max(w, 0), g.Height(), QImage::Format_ARGB32);
  // The bottom-left pixel names the colour that stays transparent, as glyph strips have it.
  const uint32_t clear = g.Pixel(0, g.Height() - 1);
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t px = g.Pixel(x, y);
      // With transparency on, a pixel equal to the clear colour becomes 0, fully transparent;
      // every other pixel is made opaque by setting its top alpha byte.
      img.setPixel(x, y, transparent && px == clear ? 0u : (0xFF000000u | px));
    }
  return img;
}

QIcon GlyphIcon(const TBitmap& glyph, int numGlyphs) {
  // An empty glyph gives an empty icon. A NumGlyphs below 1 counts as 1, so the whole bitmap is
  // used.
  if (glyph.Empty()) return {};
  return QIcon(QPixmap::fromImage(ToQImage(glyph, true, std::max(numGlyphs, 1))));
}

// The widget classes: each forwards a person's keys, clicks and focus to the model.
class EditWidget : public Linked<QLineEdit> {
 public:
  EditWidget() {
    // Every change goes through the model: no context menu or dropping that would bypass it.
    setContextMenuPolicy(Qt::NoContextMenu);
    // Drops and drags are turned off, so text can only enter through keys the model sees.
    setAcceptDrops(false);
    setDragEnabled(false);
  }

 protected:
  // Committed input-method text is never passed to QLineEdit. Each byte is typed through the
  // model, each inside its own Guarded call, and uncommitted preedit text is not shown.
  void inputMethodEvent(QInputMethodEvent* e) override {
    const std::string text = FromQ(e->commitString());
    e->accept();
    if (auto* w = dynamic_cast<TWinControl*>(Control))
      for (char c : text) Guarded([&] { w->TypeChar(c); });
  }
};

class ButtonWidget : public Linked<QPushButton> {
 public:
  ButtonWidget() {
    // autoDefault is off, so Qt does not make a focused button the default. The default comes only
    // from the model, through setDefault in ButtonPeer.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
      if (Control) Guarded([this] { Control->Click(); });
    });
  }
};

class CheckWidget : public Linked<QCheckBox> {
 public:
  CheckWidget() {
    // Qt's clicked signal becomes the model's Click; what the box shows afterwards comes back as a
    // State change.
    connect(this, &QCheckBox::clicked, this, [this] {
      if (Control) Guarded([this] { Control->Click(); });
    });
  }

 protected:
  // Empty, so Qt's click does not toggle the box itself.
  void nextCheckState() override {}  // the model toggles; its state comes back through the peer
};

// Not Linked: it takes no keys and never the focus. It is checkable only so that the model's Down
// state can show as pressed.
class SpeedWidget : public QToolButton, public ModelLink {
 public:
  SpeedWidget() {
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] {
      if (Control) Guarded([this] { Control->Click(); });
    });
  }

 protected:
  void nextCheckState() override {}
};

// Controls without a window of their own draw themselves from the model.
class PaintedWidget : public QWidget, public ModelLink {
 public:
  // A drawn control never takes the focus; Attach leaves this policy alone for PaintedWidget.
  PaintedWidget() { setFocusPolicy(Qt::NoFocus); }

 protected:
  // The click fires on release inside the widget, and only while the peer still links a control.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && Control)
      Guarded([this] { Control->Click(); });
  }
  // Dispatches on the control's type; types other than label, image and bevel draw nothing.
  void paintEvent(QPaintEvent*) override {
    if (!Control) return;
    QPainter p(this);
    if (auto* l = dynamic_cast<TLabel*>(Control)) return PaintLabel(p, *l);
    if (auto* i = dynamic_cast<TImage*>(Control)) return PaintImage(p, *i);
    if (auto* b = dynamic_cast<TBevel*>(Control)) return PaintBevel(p, *b);
  }

 private:
  void PaintLabel(QPainter& p, const TLabel& l) {
    // The model breaks the lines (its word wrap measures with the same metrics), so the
    // screen shows exactly the lines the model reports.
    const auto lines = l.Lines();
    QFontMetrics fm(font());
    const int lineHeight = fm.height();
    const int total = lineHeight * static_cast<int>(lines.size());
    int y = 0;
    // The block of lines is placed as a whole: a 40-pixel widget with one 16-pixel line gets y 12
    // centred and y 24 at the bottom.
    if (l.Layout() == tlCenter) y = (height() - total) / 2;
    if (l.Layout() == tlBottom) y = height() - total;
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    for (const auto& line : lines) {
      const QString text = ToQ(line);
      const int w = fm.horizontalAdvance(text);
      // No margin here: a 40-pixel line in a 100-pixel widget starts at x 30 when centred and at x
      // 60 when right-justified.
      int x = 0;
      if (l.Alignment() == taCenter) x = (width() - w) / 2;
      if (l.Alignment() == taRightJustify) x = width() - w;
      p.drawText(x, y + fm.ascent(), text);
      y += lineHeight;
    }
  }
  void PaintImage(QPainter& p, const TImage& i) {
    const TGraphic* g = i.Picture()->Graphic();
    if (!g || g->Empty()) return;
    const TRect r = i.PictureRect();
    p.drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQImage(*g, i.Transparent()));
  }
  // Lowered puts the shadow top-left and the light bottom-right; otherwise they are swapped.
  void PaintBevel(QPainter& p, const TBevel& b) {
    const QColor shadow = ToQColor(clBtnShadow), light = ToQColor(clBtnHighlight);
    const QColor first = b.Style() == bsLowered ? shadow : light, second = b.Style() == bsLowered ? light : shadow;
    const int w = width(), h = height();
    // The outline covers columns x to x + bw - 1 and rows y to y + bh - 1, with its top and left
    // edges in tl and its bottom and right edges in br.
    auto box = [&](int x, int y, int bw, int bh, const QColor& tl, const QColor& br) {
      p.setPen(tl);
      p.drawLine(x, y, x + bw - 1, y), p.drawLine(x, y, x, y + bh - 1);
      p.setPen(br);
      p.drawLine(x, y + bh - 1, x + bw - 1, y + bh - 1), p.drawLine(x + bw - 1, y, x + bw - 1, y + bh - 1);
    };
    switch (b.Shape()) {
      case bsBox:
        box(0, 0, w, h, first, second);
        break;
      case bsFrame:
        // Two outlines offset by one pixel, each one pixel smaller than the widget, form the
        // etched frame.
        box(0, 0, w - 1, h - 1, first, first);
        box(1, 1, w - 1, h - 1, second, second);
        break;
      case bsTopLine:
        p.setPen(first), p.drawLine(0, 0, w - 1, 0), p.setPen(second), p.drawLine(0, 1, w - 1, 1);
        break;
      // The bottom line uses rows h - 2 and h - 1, so it needs a height of at least 2 to stay
      // inside the widget.
      case bsBottomLine:
        p.setPen(first), p.drawLine(0, h - 2, w - 1, h - 2), p.setPen(second), p.drawLine(0, h - 1, w - 1, h - 1);
        break;
      case bsLeftLine:
        p.setPen(first), p.drawLine(0, 0, 0, h - 1), p.setPen(second), p.drawLine(1, 0, 1, h - 1);
        break;
      case bsRightLine:
        p.setPen(first), p.drawLine(w - 2, 0, w - 2, h - 1), p.setPen(second), p.drawLine(w - 1, 0, w - 1, h - 1);
        break;
      case bsSpacer:
        break;
    }
  }
};

// A container for controls that have children but no peer class of their own.
class PanelWidget : public Linked<QWidget> {
 public:
  // A panel always paints its own colour; ApplyPalette also sets this fill for PanelWidget.
  PanelWidget() { setAutoFillBackground(true); }
};

class EditPeer : public QtPeer {
 public:
  explicit EditPeer(TEdit& e) : QtPeer(e) { Attach(new EditWidget); }
  std::string ShownText() const override { return FromQ(Edit()->text()); }

 protected:
  QLineEdit* Edit() const { return static_cast<QLineEdit*>(FWidget.data()); }
  void Update(TAspect a) override {
    auto& e = static_cast<TEdit&>(FControl);
    // Setting the text puts the caret at the end, where the model's typing goes next. ShownText
    // then returns the display text, masked characters included.
    if (a == TAspect::Text) {
      // The model's display text: a password shows its own PasswordChar, not Qt's echo dots.
      Edit()->setText(ToQ(e.DisplayText()));
      Edit()->setCursorPosition(static_cast<int>(Edit()->text().size()));
    }
    // Read-only is only Qt's view of it; keys still go through RouteKey to the model either way.
    if (a == TAspect::Style) Edit()->setReadOnly(e.ReadOnly());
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
    // A bit button also gets its glyph as an icon sized to one frame: a 64 by 16 glyph with 4
    // glyphs gives a 16 by 16 icon.
    if (auto* bb = dynamic_cast<TBitBtn*>(&b)) {
      if (a == TAspect::Image) {
        Button()->setIcon(GlyphIcon(*bb->Glyph(), bb->NumGlyphs()));
        const int nw = std::max(bb->NumGlyphs(), 1);
        if (!bb->Glyph()->Empty()) Button()->setIconSize(QSize(bb->Glyph()->Width() / nw, bb->Glyph()->Height()));
      }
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
      // The box is tristate only while grayed, so a box that leaves the grayed state loses its
      // third state.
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
    // Image and Caption both decide the icon and the style, so either one updates them.
    if (a == TAspect::Image || a == TAspect::Caption) {
      Tool()->setIcon(GlyphIcon(*b.Glyph(), b.NumGlyphs()));
      const int nw = std::max(b.NumGlyphs(), 1);
      if (!b.Glyph()->Empty()) Tool()->setIconSize(QSize(b.Glyph()->Width() / nw, b.Glyph()->Height()));
      const bool both = !b.Glyph()->Empty() && !b.Caption().empty();
      // A glyph and a caption put the text beside the icon. A missing glyph shows text only, and a
      // glyph without a caption shows only the icon.
      Tool()->setToolButtonStyle(both                 ? Qt::ToolButtonTextBesideIcon
                                 : b.Glyph()->Empty() ? Qt::ToolButtonTextOnly
                                                      : Qt::ToolButtonIconOnly);
    }
  }
};

class PaintedPeer : public QtPeer {
 public:
  explicit PaintedPeer(TControl& c) : QtPeer(c) { Attach(new PaintedWidget); }
  std::string ShownText() const override {
    if (auto* l = dynamic_cast<TLabel*>(&FControl)) {
      std::string out;
      for (const auto& line : l->Lines()) out += (out.empty() ? "" : "\n") + line;
      return out;
    }
    return {};
  }

 protected:
  // Any aspect only repaints; the widget reads everything from the model as it draws.
  void Update(TAspect) override { FWidget->update(); }
};

class PanelPeer : public QtPeer {
 public:
  // A panel uses the base peer's handling only; its children are placed through the parent's
  // Container.
  explicit PanelPeer(TWinControl& c) : QtPeer(c) { Attach(new PanelWidget); }
};

}  // namespace

// ---- the base peer ----

QtPeer* PeerOf(const TControl& control) { return dynamic_cast<QtPeer*>(control.Peer()); }

QtPeer::~QtPeer() {
  if (!FWidget) return;
  // The widget outlives the peer until the event loop deletes it. Its Control is cleared so that
  // its handlers, which all test Control, do nothing in between.
  if (auto* link = dynamic_cast<ModelLink*>(FWidget.data())) link->Control = nullptr;
  // Deleted later: the widget may be the one whose event handler is running right now.
  FWidget->hide();
  // The window is hidden at once so it leaves the screen now, not when the deletion runs.
  FWidget->deleteLater();
}

void QtPeer::Attach(QWidget* w) {
  FWidget = w;
  // The widget learns its control before any aspect is applied, so events during setup already
  // reach the model.
  if (auto* link = dynamic_cast<ModelLink*>(w)) link->Control = &FControl;
  QtPeer* parent = FControl.Parent() ? PeerOf(*FControl.Parent()) : nullptr;
  // A control whose parent has no peer yet, or no container, keeps its widget without a parent.
  if (parent && parent->Container()) w->setParent(parent->Container());
  auto* win = dynamic_cast<TWinControl*>(&FControl);
  // Drawn widgets and speed buttons set NoFocus themselves, and a form's window keeps StrongFocus.
  // Other widgets take the focus only when the model's control is windowed and a tab stop.
  if (!dynamic_cast<PaintedWidget*>(w) && !dynamic_cast<SpeedWidget*>(w) && !dynamic_cast<TForm*>(&FControl))
    w->setFocusPolicy(win && win->TabStop() ? Qt::StrongFocus : Qt::NoFocus);
  // Font applies the colours too.
  for (TAspect a : {TAspect::Bounds, TAspect::Font, TAspect::Caption, TAspect::Text, TAspect::Style, TAspect::State,
                    TAspect::Image, TAspect::Hint, TAspect::Cursor, TAspect::Enabled, TAspect::Visible, TAspect::Focus})
    Changed(a);
}

// setColor without a group sets every group, so disabled controls share these colours here.
void QtPeer::ApplyPalette() {
  QPalette p = FWidget->palette();
  const QColor back = ToQColor(FControl.Color()), text = ToQColor(FControl.Font()->Color());
  // One colour serves every role: a form's face, an edit's field, a button's face.
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) p.setColor(role, back);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(role, text);
  if (p != FWidget->palette()) FWidget->setPalette(p);  // an own palette costs a propagation
  // Only forms and panels fill their background; a label fills it unless transparent, and all
  // other controls do not.
  bool fill = dynamic_cast<TForm*>(&FControl) || dynamic_cast<PanelWidget*>(FWidget.data());
  if (auto* l = dynamic_cast<TLabel*>(&FControl)) fill = !l->Transparent();
  FWidget->setAutoFillBackground(fill);
}

// Common handling for each aspect comes first, then the subclass's Update, which runs for every
// aspect, including those handled here.
void QtPeer::Changed(TAspect aspect) {
  if (!FWidget) return;
  switch (aspect) {
    case TAspect::Bounds:
      // A form's bounds include its frame and menu, so FormPeer::ApplyBounds places it. A negative
      // width or height is clamped to 0.
      if (!dynamic_cast<TForm*>(&FControl))
        FWidget->setGeometry(FControl.Left(), FControl.Top(), std::max(FControl.Width(), 0),
                             std::max(FControl.Height(), 0));
      break;
    case TAspect::Visible:
      // A form is shown through FormPeer::Update, which can defer the showing.
      if (!dynamic_cast<TForm*>(&FControl)) FWidget->setVisible(FControl.Visible());
      break;
    case TAspect::Enabled:
      FWidget->setEnabled(FControl.Enabled());
      break;
    case TAspect::Font: {
      const QFont f = ToQFont(*FControl.Font());
      if (f != FWidget->font()) FWidget->setFont(f);
      ApplyPalette();  // the font's colour
      break;
    }
    case TAspect::Color:
      ApplyPalette();
      break;
    case TAspect::Hint:
      FWidget->setToolTip(FControl.ShowHint() ? ToQ(FControl.Hint()) : QString());
      break;
    case TAspect::Cursor:
      if (FControl.Cursor() == crHandPoint)
        FWidget->setCursor(Qt::PointingHandCursor);
      else
        FWidget->unsetCursor();
      break;
    case TAspect::Focus:
      // Only pushes the focus into Qt when the model has it and Qt does not; the model losing the
      // focus takes nothing away here.
      if (auto* w = dynamic_cast<TWinControl*>(&FControl); w && w->Focused() && !FWidget->hasFocus())
        FWidget->setFocus(Qt::OtherFocusReason);
      break;
    default:
      break;
  }
  Update(aspect);
}

// The rectangle is relative to the widget's parent; a peer without a widget gives an empty one.
QRect QtPeer::ModelRect() const { return FWidget ? FWidget->geometry() : QRect(); }

// ---- routing a person's input ----

TKey KeyOf(int qtKey, bool& known) {
  // Unmapped keys set known to false and return Enter, which callers must ignore. Tab and Backtab
  // both become Tab, and RouteKey tells Shift+Tab apart.
  known = true;
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return TKey::Enter;
    case Qt::Key_Escape:
      return TKey::Escape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return TKey::Tab;
    case Qt::Key_Space:
      return TKey::Space;
    case Qt::Key_Backspace:
      return TKey::Backspace;
    case Qt::Key_Up:
      return TKey::Up;
    case Qt::Key_Down:
      return TKey::Down;
    case Qt::Key_Left:
      return TKey::Left;
    case Qt::Key_Right:
      return TKey::Right;
    case Qt::Key_Home:
      return TKey::Home;
    case Qt::Key_End:
      return TKey::End;
    case Qt::Key_Delete:
      return TKey::Delete;
    case Qt::Key_F1:
      return TKey::F1;
    default:
      known = false;
      return TKey::Enter;
  }
}

namespace {
// Shift+Tab: the model moves forward only, so step back through its tab list here.
void FocusPrevious(TForm& form) {
  // Works on a copy of the tab list, keeping only controls that can take the focus. With [A, B,
  // C], an active B gives A, while an active A, or an active control outside the list, wraps to C.
  auto list = form.TabList();
  std::erase_if(list, [](TWinControl* w) { return !w->CanFocus(); });
  if (list.empty()) return;
  auto it = std::find(list.begin(), list.end(), form.ActiveControl());
  form.SetActiveControl(it == list.end() || it == list.begin() ? list.back() : *(it - 1));
}
}  // namespace

bool IsRoutedKey(QKeyEvent* e) {
  bool known = false;
  KeyOf(e->key(), known);
  // Used for releases: a mapped key, or one that yields text without Ctrl or Alt, is one whose
  // press the model would have taken.
  return known || (!e->text().isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
}

// Returns whether the model consumed the key; false leaves it to Qt. A null receiver, or a form
// not yet shown, leaves every key to Qt.
bool RouteKey(TControl* receiver, QKeyEvent* e) {
  if (!receiver) return false;
  TForm* form = receiver->ParentForm();
  if (!form || !form->IsShown()) return false;
  const auto mods = e->modifiers();
  auto* edit = dynamic_cast<TEdit*>(receiver);
  // Accelerators come as shortcuts before this; an edit must not insert what is left.
  if (mods & Qt::AltModifier) return edit != nullptr;
  if (mods & Qt::ControlModifier) {
    if (edit && e->key() == Qt::Key_V) {
      // Pasting is typing: each character goes through the model's key handling.
      const std::string text = FromQ(QGuiApplication::clipboard()->text());
      Guarded([&] {
        for (char c : text)
          if (static_cast<unsigned char>(c) >= 32) edit->TypeChar(c);
      });
      return true;
    }
    // Copy and select-all on an edit are left to QLineEdit.
    if (edit && (e->key() == Qt::Key_C || e->key() == Qt::Key_A)) return false;  // copy and select: harmless
    return edit != nullptr;  // nothing else may change an edit's text behind the model
  }
  bool known = false;
  const TKey key = KeyOf(e->key(), known);
  if (known) {
    // Shift+Tab can arrive as Backtab or as Tab with Shift, so both step back. Every mapped key is
    // consumed, even one the form does nothing with.
    if (e->key() == Qt::Key_Backtab || (e->key() == Qt::Key_Tab && (mods & Qt::ShiftModifier)))
      Guarded([&] { FocusPrevious(*form); });
    else
      Guarded([&] { form->KeyDown(key); });
    return true;
  }
  const std::string text = FromQ(e->text());
  if (text.empty()) return false;
  auto* target = dynamic_cast<TWinControl*>(receiver);
  // Text goes to the receiver when it is a windowed control other than the form itself; otherwise
  // it goes to the form's active control, or to the form when none is active.
  if (!target || target == form) target = form->ActiveControl() ? form->ActiveControl() : form;
  Guarded([&] {
    for (char c : text) target->TypeChar(c);
  });
  return true;
}

void FocusFromQt(TControl* control, Qt::FocusReason reason) {
  // Only a person's action moves the model's focus; Qt's own choices (window activation,
  // popups) follow the model instead.
  if (reason != Qt::MouseFocusReason && reason != Qt::ShortcutFocusReason) return;
  auto* w = dynamic_cast<TWinControl*>(control);
  // Forms, controls already focused and controls that cannot take the focus are skipped, so a
  // focus event the model itself caused does not call SetFocus again.
  if (!w || dynamic_cast<TForm*>(w) || w->Focused() || !w->CanFocus()) return;
  Guarded([w] { w->SetFocus(); });
}

// ---- forms ----

class FormWindow : public QWidget, public ModelLink {
 public:
  // Back to the peer for geometry changes; ~FormPeer clears it so later move and resize events are
  // ignored.
  FormPeer* Peer = nullptr;
  FormWindow() { setFocusPolicy(Qt::StrongFocus); }

 protected:
  bool focusNextPrevChild(bool) override { return false; }
  void keyPressEvent(QKeyEvent* e) override {
    // A key the model did not take goes to QWidget's default handling.
    if (!RouteKey(Control, e)) QWidget::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    // The close box asks; the model decides (and the peer goes when the form hides).
    e->ignore();
    if (auto* form = dynamic_cast<TForm*>(Control)) Guarded([form] { form->CloseBoxClicked(); });
  }
  void moveEvent(QMoveEvent* e) override {
    QWidget::moveEvent(e);
    // A move or resize, by a person or the window system, is reported to the model through the
    // peer.
    if (Peer) Peer->GeometryFromQt();
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (Peer) Peer->GeometryFromQt();
  }
};

namespace {
class MenuWatch : public TComponent {
 public:
  explicit MenuWatch(FormPeer* peer) : TComponent(nullptr), FPeer(peer) {}

 protected:
  // Only removals matter: any component removed from its notification list makes the peer forget
  // it and rebuild the menu later.
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    if (op == opRemove) FPeer->MenuGone(c);
  }

 private:
  FormPeer* FPeer;
};
}  // namespace

FormPeer::FormPeer(TForm& form) : QtPeer(form) {
  FWindow = new FormWindow;
  FWindow->Peer = this;
  // The watcher has no owner; ~FormPeer deletes it.
  FMenuWatch = new MenuWatch(this);
  FClient = new QWidget(FWindow);
  // Peer, client and watcher exist before Attach, since replaying the aspects calls ApplyBounds
  // and RebuildMenu. FApplying stays on until the menu is built, so geometry events from setup are
  // not reported back as changes.
  FApplying = true;
  Attach(FWindow);
  RebuildMenu();
  FApplying = false;
}

FormPeer::~FormPeer() {
  if (FWindow) FWindow->Peer = nullptr;
  // Unhooked so a menu that outlives the form no longer calls this peer; the base destructor then
  // hides and deletes the window.
  if (FHookedMenu) FHookedMenu->Items()->OnMenuChanged = nullptr;
  delete FMenuWatch;
}

void FormPeer::MenuGone(TComponent* menu) {
  // Clearing the pointer first keeps RebuildMenu from unhooking a menu that is being destroyed.
  if (menu == FHookedMenu) FHookedMenu = nullptr;
  ScheduleMenu();
}

void FormPeer::ApplyStyle() {
  TForm& f = Form();
  Qt::WindowFlags flags;
  switch (f.BorderStyle()) {
    case bsNone:
      flags = Qt::Window | Qt::FramelessWindowHint;
      break;
    case bsDialog:
      flags = Qt::Dialog;
      break;
    case bsToolWindow:
    case bsSizeToolWin:
      flags = Qt::Tool;
      break;
    case bsSingle:
    case bsSizeable:
      flags = Qt::Window;
      break;
  }
  // CustomizeWindowHint makes the window show only the buttons added here. Minimize and maximize
  // are offered only to single and sizeable forms.
  if (f.BorderStyle() != bsNone) {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (f.BorderIcons().Contains(biSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    const bool minMax = f.BorderStyle() == bsSingle || f.BorderStyle() == bsSizeable;
    if (minMax && f.BorderIcons().Contains(biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
    if (minMax && f.BorderIcons().Contains(biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
    if (f.BorderIcons().Contains(biHelp)) flags |= Qt::WindowContextHelpButtonHint;
  }
  if (f.FormStyle() == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  const bool wasVisible = FWindow->isVisible();
  // Changing the flags hides a visible window, so it is shown again at the end. The bounds are
  // reapplied because style decides between a fixed and a free size.
  if (FWindow->windowFlags() != flags) FWindow->setWindowFlags(flags);  // hides the window
  FWindow->setWindowModality(f.IsModal() ? Qt::ApplicationModal : Qt::NonModal);
  ApplyBounds();
  if (wasVisible && !FWindow->isVisible()) FWindow->show();
}

// The model's bounds include the frame; Qt's geometry is the area inside it, and the menu bar is
// taken from the model's top inset. With bounds 100, 50, 400 by 300, insets 8, 31, 8, 8 and a
// 20-pixel menu: the window is 384 by 281 at (108, 61), the bar 384 by 20, and the client 384 by
// 261 at y 20.
void FormPeer::ApplyBounds() {
  TForm& f = Form();
  const TFrameInsets fr = f.Frame();
  const int mh = f.Menu() ? MenuBarHeight() : 0;
  const int w = std::max(f.Width() - fr.Left - fr.Right, 1);
  const int h = std::max(f.Height() - fr.Top - fr.Bottom, 0) + mh;
  const bool old = FApplying;
  // The old flag is restored, not cleared, because ApplyBounds also runs inside calls that already
  // set it.
  FApplying = true;
  const bool fixed = f.BorderStyle() != bsSizeable && f.BorderStyle() != bsSizeToolWin;
  if (fixed) {
    // A form that is not sizeable gets a fixed size so it cannot be dragged larger; a sizeable one
    // has earlier limits lifted.
    FWindow->setFixedSize(w, std::max(h, 1));
  } else {
    FWindow->setMinimumSize(0, 0);
    FWindow->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  FWindow->setGeometry(f.Left() + fr.Left, f.Top() + fr.Top - mh, w, std::max(h, 1));
  if (FMenuBar) {
    FMenuBar->setGeometry(0, 0, w, mh);
    FMenuBar->setVisible(mh > 0);
  }
  FClient->setGeometry(0, mh, w, h - mh);
  FApplying = old;
}

void FormPeer::GeometryFromQt() {
  // Changes made by ApplyBounds itself, or made while the window is hidden, are not reported back.
  if (FApplying || !FWindow->isVisible()) return;
  TForm& f = Form();
  const TFrameInsets fr = f.Frame();
  const int mh = f.Menu() ? MenuBarHeight() : 0;
  const QRect g = FWindow->geometry();
  if (FMenuBar) FMenuBar->setGeometry(0, 0, g.width(), mh);
  FClient->setGeometry(0, mh, g.width(), g.height() - mh);
  // The inverse of ApplyBounds: a window at (108, 61) sized 384 by 281, with the same insets and
  // menu, gives bounds 100, 50, 400 by 300 again, and nothing is sent back.
  const int left = g.x() - fr.Left, top = g.y() - (fr.Top - mh);
  const int width = g.width() + fr.Left + fr.Right, height = g.height() - mh + fr.Top + fr.Bottom;
  if (left == f.Left() && top == f.Top() && width == f.Width() && height == f.Height()) return;
  // While the model takes the new bounds, its Bounds change is not pushed back to the visible
  // window.
  FApplying = true;
  Guarded([&] { f.SetBounds(left, top, width, height); });
  FApplying = false;
}

void FormPeer::Update(TAspect a) {
  TForm& f = Form();
  switch (a) {
    case TAspect::Bounds:
      // A Bounds change made by GeometryFromQt already matches the visible window, so it is not
      // reapplied.
      if (!FApplying || !FWindow->isVisible()) ApplyBounds();
      break;
    case TAspect::Style:
      ApplyStyle();
      break;
    case TAspect::Caption:
      FWindow->setWindowTitle(ToQ(f.Caption()));
      break;
    case TAspect::Image: {
      // An empty form icon falls back to the application's icon; if that is empty too, the window
      // icon is left as it was.
      const TIcon* icon = f.Icon()->Empty() ? Application->Icon() : f.Icon();
      if (!icon->Empty()) FWindow->setWindowIcon(QIcon(QPixmap::fromImage(ToQImage(*icon, false))));
      break;
    }
    case TAspect::Items:
      ScheduleMenu();
      // A menu that appears or goes changes the window's height, so the bounds are reapplied.
      ApplyBounds();
      break;
    case TAspect::Visible:
      // Showing may wait through ShowWhenReady, while hiding happens at once.
      if (f.Visible() && !FWindow->isVisible()) ShowWhenReady(FWindow);
      if (!f.Visible()) FWindow->hide();
      break;
    default:
      break;
  }
}

QRect FormPeer::ModelRect() const {
  if (!FClient) return {};
  // Unlike the base class, a form's rectangle is its client area in screen coordinates.
  return QRect(FClient->mapToGlobal(QPoint(0, 0)), FClient->size());
}

std::string FormPeer::ShownText() const { return FWindow ? FromQ(FWindow->windowTitle()) : std::string(); }

void FormPeer::ScheduleMenu() {
  // At most one rebuild is pending. The timer runs with the window as its context, and the
  // QPointer and Peer checks skip it once the window or peer is gone.
  if (FMenuDirty) return;
  FMenuDirty = true;
  // Deferred: the menu may be half destroyed while its notifications run.
  QTimer::singleShot(0, FWindow, [w = QPointer<FormWindow>(FWindow)] {
    if (w && w->Peer) w->Peer->ActionOf(nullptr);
  });
}

QAction* FormPeer::ActionOf(TMenuItem* item) {
  // A pending rebuild is done first, so the action returned belongs to the current menu. An item
  // that is hidden, a separator, or not in the menu gives null.
  if (FMenuDirty) RebuildMenu();
  if (!item) return nullptr;
  auto it = FActions.find(item);
  return it == FActions.end() ? nullptr : it->second.data();
}

void FormPeer::RebuildMenu() {
  // Cleared first so that Guarded clicks, which test the flag, work on the fresh actions.
  FMenuDirty = false;
  TMainMenu* menu = Form().Menu();
  if (menu != FHookedMenu) {
    if (FHookedMenu) {
      FHookedMenu->Items()->OnMenuChanged = nullptr;
      FHookedMenu->RemoveFreeNotification(FMenuWatch);
    }
    // Hooks the form's menu: its changes and its removal both schedule a rebuild.
    FHookedMenu = menu;
    if (menu) {
      menu->FreeNotification(FMenuWatch);
      menu->Items()->OnMenuChanged = [this](TMenuItem&) { ScheduleMenu(); };
    }
  }
  // A form that never had a menu gets no bar at all; a bar once made is kept and emptied.
  if (!menu && !FMenuBar) return;
  if (!FMenuBar) {
    // Made only for a form with a menu: a menu bar costs its style icons at start-up.
    FMenuBar = new QMenuBar(FWindow);
    FMenuBar->setNativeMenuBar(false);
    FMenuBar->setFocusPolicy(Qt::NoFocus);
    ApplyBounds();
  }
  // Old actions may be running their own triggered signal: delete them later.
  for (QAction* a : FMenuBar->actions()) {
    FMenuBar->removeAction(a);
    // Top-level actions owned by the bar are deleted later; a submenu's action belongs to its
    // QMenu, which goes with it.
    if (a->parent() == FMenuBar) a->deleteLater();
    if (QMenu* m = a->menu()) m->deleteLater();
  }
  FActions.clear();
  if (!menu) return;
  // Hidden items are skipped with their children. A "-" becomes a separator inside a submenu and
  // is dropped at the top. Items with children become submenus, and leaves become actions.
  std::function<void(QWidget*, TMenuItem*)> add = [&](QWidget* into, TMenuItem* item) {
    if (!item->Visible()) return;
    if (item->Caption() == "-") {
      if (auto* m = dynamic_cast<QMenu*>(into)) m->addSeparator();
      return;
    }
    QAction* action;
    if (item->Count() > 0) {
      auto* sub = new QMenu(ToQ(item->Caption()), FMenuBar);
      for (int i = 0; i < item->Count(); ++i) add(sub, item->Items(i));
      action = sub->menuAction();
    } else {
      action = new QAction(ToQ(item->Caption()), FMenuBar);
      // A leaf is checkable only while checked, so an unchecked item shows no check mark.
      action->setCheckable(item->Checked());
      action->setChecked(item->Checked());
      QObject::connect(action, &QAction::triggered, FMenuBar, [this, item] {
        // A trigger while a rebuild is pending is ignored, since the item it points to may be
        // gone.
        if (!FMenuDirty) Guarded([item] { item->Click(); });
      });
    }
    action->setEnabled(item->Enabled());
    into->addAction(action);
    FActions[item] = action;
  };
  for (TMenuItem* top : menu->ShownItems()) add(FMenuBar, top);
}

int MenuBarHeight() {
  // Measured once per process, from a throwaway non-native bar with one action; the QApplication
  // must exist by the first call.
  static int height = [] {
    QMenuBar bar;
    bar.setNativeMenuBar(false);
    bar.addAction("File");
    return bar.sizeHint().height();
  }();
  return height;
}

std::unique_ptr<TControlPeer> CreatePeerFor(TControl& c) {
  // The first match wins: forms, then edits, buttons, check boxes and speed buttons, then
  // CreateMorePeer. Any windowed control left over becomes a panel, and all others are drawn.
  EnsureApplication();
  if (auto* f = dynamic_cast<TForm*>(&c)) return std::make_unique<FormPeer>(*f);
  if (auto* e = dynamic_cast<TEdit*>(&c)) return std::make_unique<EditPeer>(*e);
  if (auto* b = dynamic_cast<TButton*>(&c)) return std::make_unique<ButtonPeer>(*b);
  if (auto* x = dynamic_cast<TCheckBox*>(&c)) return std::make_unique<CheckPeer>(*x);
  if (auto* s = dynamic_cast<TSpeedButton*>(&c)) return std::make_unique<SpeedPeer>(*s);
  if (auto more = CreateMorePeer(c)) return more;
  if (auto* w = dynamic_cast<TWinControl*>(&c)) return std::make_unique<PanelPeer>(*w);
  return std::make_unique<PaintedPeer>(c);
}

}  // namespace kel::qt
