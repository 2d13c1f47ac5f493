// Peers of the controls without a window of their own (labels, images, bevels): a plain widget
// that draws them from the model.
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "host/controls/ExtCtrls.h"
#include "host/controls/StdCtrls.h"
#include "platforms/qt/QtInternal.h"

namespace kel::qt {

namespace {

// A label is a QLabel to screen readers (its text, and its buddy: the control it names), but
// draws itself from the model like the others.
template <class Base>
class PaintedWidget : public Base, public ModelLink {
 protected:
  // A click reaches the model only when the left button is released inside the widget, so a press
  // dragged off and released outside does nothing. Once the peer is gone, Control is null and the
  // release is ignored.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && this->rect().contains(e->position().toPoint()) && Control)
      Guarded([this] { Control->Click(); });
  }
  // Only labels, images and bevels draw anything. Any other control type paints nothing, and
  // nothing is drawn once the control is gone.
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
    QFontMetrics fm(this->font());
    const int lineHeight = fm.height();
    const int total = lineHeight * static_cast<int>(lines.size());
    int y = 0;
    // The lines are placed as one block. With a height of 40 and two 16-pixel lines (32 in all),
    // centre puts the first line's top at y 4 and bottom puts it at y 8. Each line is drawn at its
    // baseline, which is y plus the ascent.
    if (l.Layout() == tlCenter) y = (this->height() - total) / 2;
    if (l.Layout() == tlBottom) y = this->height() - total;
    p.setPen(this->palette().color(QPalette::WindowText));
    p.setFont(this->font());
    for (const auto& line : lines) {
      const QString text = ToQ(line);
      const int w = fm.horizontalAdvance(text);
      // The margin is kept on both sides. With width 100, margin 2 and a 40-pixel line, centre
      // gives x 2 + (96 - 40) / 2 = 30 and right gives 2 + 96 - 40 = 58. A line wider than the
      // room starts left of the margin.
      const int m = l.TextMargin(), room = this->width() - 2 * m;
      int x = m;
      if (l.Alignment() == taCenter) x = m + (room - w) / 2;
      if (l.Alignment() == taRightJustify) x = m + room - w;
      p.drawText(x, y + fm.ascent(), text);
      y += lineHeight;
    }
  }
  void PaintImage(QPainter& p, const TImage& i) {
    const TGraphic* g = i.Picture()->Graphic();
    // A missing or empty graphic draws nothing; otherwise the image is scaled into the rectangle
    // the model computes.
    if (!g || g->Empty()) return;
    const TRect r = i.PictureRect();
    p.drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQImage(*g, i.Transparent()));
  }
  void PaintBevel(QPainter& p, const TBevel& b) {
    const QColor shadow = ToQColor(clBtnShadow), light = ToQColor(clBtnHighlight);
    // Lowered puts the shadow on the top and left edges and the light on the bottom and right; any
    // other style swaps them.
    const QColor first = b.Style() == bsLowered ? shadow : light, second = b.Style() == bsLowered ? light : shadow;
    const int w = this->width(), h = this->height();
    // Draws a bw by bh outline whose last row and column lie at y + bh - 1 and x + bw - 1. The top
    // and left edges are drawn in tl, and the bottom and right in br.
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
        // The frame is two single-coloured outlines one pixel apart, the first colour outside and
        // the second inset by one, which gives an etched line.
        box(0, 0, w - 1, h - 1, first, first);
        box(1, 1, w - 1, h - 1, second, second);
        break;
      case bsTopLine:
        p.setPen(first), p.drawLine(0, 0, w - 1, 0), p.setPen(second), p.drawLine(0, 1, w - 1, 1);
        break;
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

class PaintedPeer : public QtPeer {
 public:
  explicit PaintedPeer(TControl& c) : QtPeer(c) {
    // A label's widget is a QLabel with plain text, so its text is read as written. Every other
    // control gets a bare widget.
    if (dynamic_cast<TLabel*>(&c)) {
      auto* label = new PaintedWidget<QLabel>;
      label->setTextFormat(Qt::PlainText);
      Attach(label);
    } else {
      Attach(new PaintedWidget<QWidget>);
    }
  }
  std::string ShownText() const override {
    if (auto* l = dynamic_cast<TLabel*>(&FControl)) {
      std::string out;
      // Lines are joined with '\n', with no break after the last one.
      for (const auto& line : l->Lines()) out += (out.empty() ? "" : "\n") + line;
      return out;
    }
    return {};
  }

 protected:
  bool FillsBackground() const override {
    auto* l = dynamic_cast<TLabel*>(&FControl);
    // Only a label that is not transparent fills its background; images and bevels never do.
    return l && !l->Transparent();
  }
  void Update(TAspect a) override {
    // Every aspect repaints, since painting reads everything from the model. Only a label's
    // caption or hint go on to refresh its QLabel text.
    FWidget->update();
    auto* l = dynamic_cast<TLabel*>(&FControl);
    if (!l || (a != TAspect::Caption && a != TAspect::Hint)) return;
    // The text is for screen readers only; a lone '&' would make a shortcut of the next letter.
    static_cast<QLabel*>(FWidget.data())->setText(ToQ(TControl::StripAccelerator(l->Caption())).replace('&', "&&"));
    // The control this label names takes its accessible name from the label's caption, so that
    // name is refreshed as well.
    if (TWinControl* target = l->FocusControl())
      if (QtPeer* tp = PeerOf(*target)) tp->UpdateAccessibleName();
  }
};

}  // namespace

// Takes a control of any type and draws it through PaintedWidget.
std::unique_ptr<TControlPeer> CreatePaintedPeer(TControl& c) { return std::make_unique<PaintedPeer>(c); }

}  // namespace kel::qt
