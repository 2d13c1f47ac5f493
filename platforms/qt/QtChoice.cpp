// Peers of the choosing controls: drop-down list, radio button, group box and paint box.
#include <QComboBox>
#include <QGroupBox>
#include <QPainter>
#include <QRadioButton>

#include "host/controls/ChoiceCtrls.h"
#include "platforms/qt/QtInternal.h"
#include "platforms/qt/QtLinked.h"

namespace kel::qt {

namespace {

// A drop-down whose user choice goes to the model's Choose. The list and current index are set
// only by the peer.
class ComboWidget : public Linked<QComboBox> {
 public:
  ComboWidget() {
    QObject::connect(this, &QComboBox::activated, this, [this](int index) {
      // Guarded wraps the model call.
      if (auto* box = dynamic_cast<TComboBox*>(Control)) Guarded([&] { box->Choose(index); });
    });
  }
};

// A radio button whose clicks go to the model. Its checked state is set only by the peer.
class RadioWidget : public Linked<QRadioButton> {
 public:
  RadioWidget() {
    // Exclusive, so that screen readers know it as a radio button; the model still decides
    // which one is checked (see the peer).
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
      if (Control) Guarded([this] { Control->Click(); });
    });
  }

 protected:
  // Left empty so that a click does not toggle the Qt button on its own.
  void nextCheckState() override {}  // the model checks; its state comes back through the peer
};

class ComboPeer : public QtPeer {
 public:
  explicit ComboPeer(TComboBox& c) : QtPeer(c) {
    Attach(new ComboWidget);
    // Update(Items) also passes the second test below, so it sets the current index too.
    Update(TAspect::Items);  // the items made before the window showed
  }
  std::string ShownText() const override { return FromQ(Combo()->currentText()); }

 protected:
  QComboBox* Combo() const { return static_cast<QComboBox*>(FWidget.data()); }
  void Update(TAspect a) override {
    auto& c = static_cast<TComboBox&>(FControl);
    if (a == TAspect::Items) {
      // Blocks the combo's signals while the list is rebuilt from the model.
      const QSignalBlocker quiet(Combo());
      Combo()->clear();
      for (const auto& item : c.Items()->Items()) Combo()->addItem(ToQ(item));
    }
    if (a == TAspect::Items || a == TAspect::Selection) {
      const QSignalBlocker quiet(Combo());
      // The blocker keeps this programmatic change from emitting signals. An index of -1 leaves no
      // item current.
      Combo()->setCurrentIndex(c.ItemIndex());
    }
  }
};

class RadioPeer : public QtPeer {
 public:
  explicit RadioPeer(TRadioButton& r) : QtPeer(r) { Attach(new RadioWidget); }
  std::string ShownText() const override { return FromQ(Radio()->text()); }

 protected:
  QRadioButton* Radio() const { return static_cast<QRadioButton*>(FWidget.data()); }
  void Update(TAspect a) override {
    auto& r = static_cast<TRadioButton&>(FControl);
    if (a == TAspect::Caption) Radio()->setText(ToQ(r.Caption()));
    if (a == TAspect::State) {
      // An exclusive button refuses to be unchecked while it is its group's checked one; the
      // model may leave a group with none checked.
      Radio()->setAutoExclusive(r.Checked());
      // Unchecking the checked button works only while exclusivity is off. Checking one runs with
      // exclusivity on, which unchecks its Qt siblings.
      Radio()->setChecked(r.Checked());
      // Exclusivity comes back on afterwards, so screen readers see a radio group.
      Radio()->setAutoExclusive(true);
    }
  }
};

class GroupWidget : public Linked<QGroupBox> {};

class GroupPeer : public QtPeer {
 public:
  explicit GroupPeer(TGroupBox& g) : QtPeer(g) { Attach(new GroupWidget); }
  std::string ShownText() const override { return FromQ(static_cast<QGroupBox*>(FWidget.data())->title()); }

 protected:
  void Update(TAspect a) override {
    if (a == TAspect::Caption) static_cast<QGroupBox*>(FWidget.data())->setTitle(ToQ(FControl.Caption()));
  }
};

// Replays the paint box's picture.
class PaintBoxWidget : public QWidget, public ModelLink {
 protected:
  // Redraws the whole picture on each paint event, in order. A widget not linked to a paint box
  // paints nothing.
  void paintEvent(QPaintEvent*) override {
    auto* box = dynamic_cast<TPaintBox*>(Control);
    if (!box) return;
    QPainter p(this);
    for (const TDrawOp& op : box->Picture()) {
      // clNone gives no pen, so outlines and lines are skipped.
      QPen pen = op.Pen == clNone ? QPen(Qt::NoPen) : QPen(ToQColor(op.Pen), op.PenWidth);
      if (op.Dotted) pen.setStyle(Qt::DotLine);
      p.setPen(pen);
      p.setBrush(op.Brush == clNone ? QBrush(Qt::NoBrush) : QBrush(ToQColor(op.Brush)));
      // A QRect built from two corners includes both, so Right - 1 and Bottom - 1 keep the model's
      // exclusive edges. Left 0 and Right 10 give a width of 10.
      const QRect r(QPoint(op.Rect.Left, op.Rect.Top), QPoint(op.Rect.Right - 1, op.Rect.Bottom - 1));
      switch (op.Kind) {
        case TDrawOp::Text: {
          TFont font;
          font.SetName(op.Font.Name), font.SetSize(op.Font.Size), font.SetStyle(TFontStyles::FromBits(op.Font.Style));
          p.setFont(ToQFont(font));
          p.setPen(ToQColor(op.Font.Color));
          // drawText takes the baseline, so adding the ascent puts the top of the text at
          // Rect.Top.
          p.drawText(op.Rect.Left, op.Rect.Top + p.fontMetrics().ascent(), ToQ(op.Str));
          break;
        }
        case TDrawOp::Rectangle:
          // A 1-pixel outline covers width + 1 pixels, so shrinking by one keeps it inside the
          // rectangle.
          p.drawRect(r.adjusted(0, 0, -1, -1));
          break;
        case TDrawOp::FillRect:
          // Fills with the brush just set from op.Brush, so with clNone nothing is filled.
          p.fillRect(r, p.brush());
          break;
        case TDrawOp::Line:
          // Uses the raw corners, so the line runs to Right, Bottom itself.
          p.drawLine(op.Rect.Left, op.Rect.Top, op.Rect.Right, op.Rect.Bottom);
          break;
      }
    }
  }
};

class PaintBoxPeer : public QtPeer {
 public:
  explicit PaintBoxPeer(TPaintBox& b) : QtPeer(b) { Attach(new PaintBoxWidget); }

 protected:
  // Every aspect change just schedules a repaint of the whole picture.
  void Update(TAspect) override { FWidget->update(); }
};

}  // namespace

// Checks the four control kinds in turn and gives nullptr for any other control.
std::unique_ptr<TControlPeer> CreateChoicePeer(TControl& c) {
  if (auto* x = dynamic_cast<TComboBox*>(&c)) return std::make_unique<ComboPeer>(*x);
  if (auto* r = dynamic_cast<TRadioButton*>(&c)) return std::make_unique<RadioPeer>(*r);
  if (auto* g = dynamic_cast<TGroupBox*>(&c)) return std::make_unique<GroupPeer>(*g);
  if (auto* b = dynamic_cast<TPaintBox*>(&c)) return std::make_unique<PaintBoxPeer>(*b);
  return nullptr;
}

}  // namespace kel::qt
