// Peers of the controls that hold others: panels, status bars and plain containers.
#include <QPainter>

#include "host/controls/Panels.h"
#include "platforms/qt/QtInternal.h"
#include "platforms/qt/QtLinked.h"

namespace kel::qt {

namespace {

// Rings of a 3-D frame, `width` pixels deep, drawn inwards from the edge of `r`; returns the rest.
QRect DrawFrame(QPainter& p, QRect r, bool raised, int width) {
  const QColor light = ToQColor(clBtnHighlight), shadow = ToQColor(clBtnShadow);
  // A raised frame is light at top-left and shadowed at bottom-right; a sunken one swaps the two.
  const QColor& topLeft = raised ? light : shadow;
  const QColor& bottomRight = raised ? shadow : light;
  // Each ring draws its top and left edges, then its bottom and right, and shrinks `r` by a pixel
  // per side. It stops early once the rectangle collapses, so a 10x10 rectangle with width 2
  // returns 6x6.
  for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
  }
  return r;
}

QRect DrawBevel(QPainter& p, const QRect& r, TPanelBevel bevel, int width) {
  if (bevel == bvNone) return r;
  // `bvSpace` takes the same room as a frame of that width but draws nothing.
  if (bevel == bvSpace) return r.adjusted(width, width, -width, -width);
  return DrawFrame(p, r, bevel == bvRaised, width);
}

Qt::Alignment ToQAlign(TAlignment a) {
  // Every alignment other than left or right justify is centred.
  return a == taLeftJustify ? Qt::AlignLeft : a == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
}

class PanelWidget : public Linked<QWidget> {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    auto* panel = dynamic_cast<TPanel*>(Control);
    // For a control that is not a `TPanel`, only the background is painted.
    if (!panel) return;
    // The outer bevel, then a `BorderWidth` gap, then the inner bevel each shrink `r` in turn.
    // With 100 pixels, both bevels 1 wide and a border of 2, the caption gets 100-2-4-2 = 92.
    QRect r = DrawBevel(p, rect(), panel->BevelOuter(), panel->BevelWidth());
    r.adjust(panel->BorderWidth(), panel->BorderWidth(), -panel->BorderWidth(), -panel->BorderWidth());
    r = DrawBevel(p, r, panel->BevelInner(), panel->BevelWidth());
    const QString caption = ToQ(TControl::StripAccelerator(panel->Caption()));
    // The caption is drawn without its accelerator mark; an empty caption or a collapsed area
    // draws nothing.
    if (caption.isEmpty() || r.width() <= 0) return;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.setFont(font());
    // A caption that is too long is cut at the right with an ellipsis so that it fits on one line.
    p.drawText(r, static_cast<int>(ToQAlign(panel->Alignment()) | Qt::AlignVCenter | Qt::TextSingleLine),
               fontMetrics().elidedText(caption, Qt::ElideRight, r.width()));
  }
};

class StatusBarWidget : public Linked<QWidget> {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    auto* bar = dynamic_cast<TStatusBar*>(Control);
    // Only a bar in simple-panel mode draws a panel; otherwise only the background is painted.
    if (!bar || !bar->SimplePanel()) return;
    // One sunken panel over the whole bar, below a thin gap that parts it from the window.
    const QRect inner = DrawFrame(p, rect().adjusted(0, 2, 0, 0), false, 1);
    // The text keeps a 3-pixel margin inside the frame on each side and is skipped when no room
    // remains.
    const QRect text = inner.adjusted(3, 0, -3, 0);
    if (text.width() <= 0) return;
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(ToQ(bar->SimpleText()), Qt::ElideRight, text.width()));
  }
};

class PanelPeer : public QtPeer {
 public:
  explicit PanelPeer(TPanel& c) : QtPeer(c) { Attach(new PanelWidget); }
  std::string ShownText() const override { return TControl::StripAccelerator(FControl.Caption()); }

 protected:
  // Every aspect only schedules a repaint, since `paintEvent` reads all it shows from the model.
  void Update(TAspect) override { FWidget->update(); }
};

class StatusBarPeer : public QtPeer {
 public:
  explicit StatusBarPeer(TStatusBar& c) : QtPeer(c) { Attach(new StatusBarWidget); }
  std::string ShownText() const override { return static_cast<TStatusBar&>(FControl).Text(); }

 protected:
  // Every aspect only schedules a repaint, since `paintEvent` reads the simple text from the model
  // each time.
  void Update(TAspect) override { FWidget->update(); }
};

// Any other control with children: a plain widget filled with the control's colour.
using ContainerWidget = Linked<QWidget>;

class ContainerPeer : public QtPeer {
 public:
  explicit ContainerPeer(TWinControl& c) : QtPeer(c) { Attach(new ContainerWidget); }

 protected:
  bool FillsBackground() const override { return true; }
};

}  // namespace

std::unique_ptr<TControlPeer> CreateContainerPeer(TControl& c) {
  // The tests run in order and the first match wins; a control that is none of the three kinds
  // gets nullptr.
  if (auto* s = dynamic_cast<TStatusBar*>(&c)) return std::make_unique<StatusBarPeer>(*s);
  if (auto* p = dynamic_cast<TPanel*>(&c)) return std::make_unique<PanelPeer>(*p);
  if (auto* w = dynamic_cast<TWinControl*>(&c)) return std::make_unique<ContainerPeer>(*w);
  return nullptr;
}

}  // namespace kel::qt
