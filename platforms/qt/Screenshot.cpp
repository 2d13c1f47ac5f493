/*
 * Saves a PNG of a form shown through the Qt platform by grabbing the widget that draws its client
 * area and painting it onto an image of the model's outer size. Around the grabbed picture it
 * paints a window frame: an outline, and a gradient title bar with a bold caption and an optional
 * close box. The frame's sizes come from the form's insets and from the platform's insets for the
 * form's border style.
 */
#include "platforms/qt/Screenshot.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include "host/base/Exceptions.h"
#include "platforms/qt/QtInternal.h"

namespace kel {

using namespace kel::qt;

void SaveFormScreenshot(const TForm& form, const std::string& path) {
  QtPeer* peer = PeerOf(form);
  if (!peer || !peer->Widget())
    throw EInvalidOperation("the window \"" + form.Caption() + "\" is not on screen through the Qt platform");
  Pump();  // pending layout and painting first
  QWidget* window = peer->Widget();
  const QPixmap client = window->grab();
  // The size is checked after the grab. A width or height of zero or less would give an image with
  // no pixels.
  if (form.Width() <= 0 || form.Height() <= 0)
    throw EInvalidOperation("the window \"" + form.Caption() + "\" has no area");
  const TFrameInsets f = form.Frame();
  // Worked case: f.Top 30 and a platform top inset of 22 give mh 8 and titleBottom 22. The grabbed
  // picture is then placed from y 22, not from y 30.
  const int mh = f.Top - CurrentPlatform().FrameInsets(form.BorderStyle(), false).Top;
  const int titleBottom = f.Top - mh;

  // The frame a window manager would draw, so that the picture has the model's outer size and
  // shows the title.
  QImage out(form.Width(), form.Height(), QImage::Format_RGB32);
  out.fill(ToQColor(clBtnFace));
  QPainter p(&out);
  if (f.Left > 0 || titleBottom > 0) {
    p.setPen(ToQColor(clBtnShadow));
    p.drawRect(0, 0, form.Width() - 1, form.Height() - 1);
  }
  // The bar starts min(f.Left, 3) down from the top. With f.Left 4, f.Right 4, width 300 and
  // titleBottom 22, the bar is x 4, y 3, 292 wide and 18 high.
  if (titleBottom > 4) {
    const QRect bar(f.Left, std::min(f.Left, 3), form.Width() - f.Left - f.Right,
                    titleBottom - std::min(f.Left, 3) - 1);
    QLinearGradient g(bar.topLeft(), bar.topRight());
    g.setColorAt(0, ToQColor(clActiveCaption).darker(170));
    g.setColorAt(1, ToQColor(clActiveCaption));
    p.fillRect(bar, g);
    TFont titleFont;
    titleFont.SetStyle({fsBold});
    p.setFont(ToQFont(titleFont));
    p.setPen(Qt::white);
    int right = bar.right();
    if (form.HasCloseBox()) {
      // An 18-pixel bar gives a 14-pixel square, 2 pixels in from the bar's right and top. The
      // caption then stops 4 pixels left of the box.
      const int side = bar.height() - 4;
      const QRect box(bar.right() - side - 2, bar.top() + 2, side, side);
      p.fillRect(box, ToQColor(clBtnFace));
      p.setPen(ToQColor(clBtnShadow));
      p.drawRect(box.adjusted(0, 0, -1, -1));
      p.setPen(QPen(ToQColor(clBtnText), 2));
      p.drawLine(box.topLeft() + QPoint(4, 4), box.bottomRight() - QPoint(4, 4));
      p.drawLine(box.topRight() + QPoint(-4, 4), box.bottomLeft() + QPoint(4, -4));
      p.setPen(Qt::white);
      right = box.left() - 4;
    }
    p.drawText(QRect(bar.left() + 6, bar.top(), right - bar.left() - 6, bar.height()), Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(ToQ(form.Caption()), Qt::ElideRight, right - bar.left() - 6));
  }
  p.drawPixmap(f.Left, titleBottom, client);
  p.end();
  if (!out.save(QString::fromStdString(path), "PNG")) throw EInOutError("cannot write " + path);
}

}  // namespace kel
