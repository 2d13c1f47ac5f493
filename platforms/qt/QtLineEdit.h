// The one-line edit's widget. It paints the model's text itself and lays out only the part of it
// that is in view (a window of characters around the scroll position), so a key costs the same
// however long the text is: a layout of the whole text at every key made typing slow as it grew.
// The text, the caret and the selection live in the model alone; every key and every click goes
// there, and the widget draws what the model holds.
#pragma once
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPointF>
#include <QWidget>
#include <cstddef>
#include <memory>
#include <string>

#include "platforms/qt/QtLinked.h"

namespace kel {
class TEdit;
}

namespace kel::qt {

class TextStretch;

class LineEdit : public LinkedText<QWidget> {
 public:
  LineEdit();
  ~LineEdit() override;
  TEdit* Edit() const;
  // The model changed: its text, its caret or selection, or its read-only state.
  void TextChanged();
  void SelectionChanged();
  void StyleChanged();
  // What the widget draws: the whole text (one PasswordChar per character for a password) and
  // the selected part of it. For inspection; these cost the whole text.
  std::string Shown() const;
  std::string ShownSelection() const;
  // The byte offset of the model's text nearest to the point `x` of the widget, and where the
  // characters of bytes [from, to) are drawn (empty when they are out of view).
  size_t OffsetAt(qreal x) const;
  QRect RectOf(size_t from, size_t to) const;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  // The text's line inside the frame, as tall as the font.
  QRect LineRect() const;
  // Lays out the part in view again after the model or the size changed, scrolled so that the
  // caret shows (to the right edge when it went past it, to the left one when before it), and
  // so that the end of a long text leaves no room after it.
  const TextStretch& InView() const;
  // Stretches of the text laid out: from `from` on, or up to `to`, at least `width` pixels
  // wide unless the text ends first.
  std::unique_ptr<TextStretch> After(size_t from, qreal width) const;
  std::unique_ptr<TextStretch> Before(size_t to, qreal width) const;
  // Scrolls so that byte `at` is drawn `x` pixels from the line's left.
  void ScrollSoThat(size_t at, qreal x) const;
  void RestartBlink();
  // Moves the model's caret to byte `caret`, selecting from `anchor` when it differs.
  void SelectInModel(size_t anchor, size_t caret);
  // What is in view: where it starts and its layout, kept until the model or the size change.
  mutable std::unique_ptr<TextStretch> FView;
  mutable size_t FStart = 0;  // the first character in view (a byte offset)
  mutable qreal FShift = 0;   // pixels of that character left of the line
  mutable bool FDirty = true;
  bool FCaretOn = true;
  bool FDragging = false;
  QBasicTimer FBlink;
  QElapsedTimer FSinceDoubleClick;
  QPointF FDoubleClickAt;
};

}  // namespace kel::qt
