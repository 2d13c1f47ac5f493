// One line of the model's text laid out for the screen by Qt's text layout: glyphs where the
// fonts put them (font fallback, shaping, combining marks, right-to-left runs), the caret at
// cluster boundaries, and a selection drawn in visual order. The text is UTF-8 bytes; every byte
// has a place on screen: a tab is a tab, a control byte shows its picture, a byte that is not
// UTF-8 shows as itself (Latin-1) or a replacement mark, in its own colour.
#pragma once
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QTextLayout>
#include <cstddef>
#include <string_view>
#include <vector>

class QPainter;
class QPaintDevice;

namespace kel::qt {

class TextLine {
 public:
  // Lays out `bytes` (one line, without its line break) in `font` for `device`, tab stops every
  // eight blanks. Rows are `width` wide at most (no wrapping when `width` <= 0), each `rowHeight`
  // high with its baseline `ascent` below its top, whatever fallback font a row needs.
  TextLine(std::string_view bytes, const QFont& font, QPaintDevice* device, qreal width, qreal rowHeight, qreal ascent);
  TextLine(const TextLine&) = delete;
  TextLine& operator=(const TextLine&) = delete;

  // The text as laid out (tabs as tabs, other bytes as shown).
  const QString& Text() const { return FText; }
  int Rows() const { return FLayout.lineCount(); }
  QTextLine Row(int i) const { return FLayout.lineAt(i); }
  // The row holding layout position `pos` (the end of a wrapped row starts the next one).
  int RowOf(int pos) const;
  // The widest row.
  qreal Width() const { return FWidth; }

  // Between bytes and layout positions: the position of the character holding byte `byte` or,
  // inside one, of the next one; the byte where the character at `pos` starts (the size of the
  // text at its end).
  int PositionOf(size_t byte) const;
  size_t ByteAt(int pos) const { return FBytes[static_cast<size_t>(pos)]; }
  // The x of a caret before byte `byte`, in its row; the byte nearest to `x` in row `row`.
  qreal CaretX(size_t byte) const;
  size_t ByteAtX(int row, qreal x) const;  // a click past a wrapped row's end: the next row's start

  // Draws the rows with their top-left at `at`, bytes [selFrom, selTo) selected.
  void Draw(QPainter& p, QPointF at, size_t selFrom, size_t selTo, const QPalette& palette, const QRectF& clip) const;

  // The colour of bytes that are not UTF-8.
  static QColor RawColor() { return QColor(160, 0, 0); }

 private:
  QString FText;
  std::vector<size_t> FBytes;  // the byte each UTF-16 unit stands for, and the size at the end
  QTextLayout FLayout;
  qreal FWidth = 0;
};

}  // namespace kel::qt
