#include "platforms/qt/QtTextLine.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QTextOption>
#include <algorithm>

#include "host/base/Utf8.h"

namespace kel::qt {

namespace {

// What byte `b` that is not part of a character shows as: Latin-1 text reads as Latin-1, the
// C1 bytes get the replacement mark.
char16_t RawByte(unsigned char b) { return static_cast<char16_t>(b >= 0xA0 ? b : 0xFFFD); }

// What a character shows as where the layout would not draw it as itself: control bytes as
// their pictures, the line and paragraph separators (which would start a row of their own) as
// marks of a line end.
char32_t Shown(char32_t c) {
  if (c == '\t') return c;
  if (c < 0x20) return 0x2400 + c;
  if (c == 0x7F) return 0x2421;
  if (c == 0x2028) return 0x21B5;
  if (c == 0x2029) return 0x00B6;
  return c;
}

// Whether the fonts that Qt falls back to from `font` draw `c`: a glyph 0 is a missing one,
// drawn as an empty box or nothing.
// `fontKey` is font.key(), made once by the caller.
bool Drawn(const QFont& font, const QString& fontKey, char32_t c, QPaintDevice* device) {
  static QHash<QPair<QString, char32_t>, bool> known;
  const QPair<QString, char32_t> key{fontKey, c};
  if (const auto it = known.constFind(key); it != known.constEnd()) return *it;
  QTextLayout layout(QString::fromUcs4(&c, 1), font, device);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  bool drawn = true;
  for (const QGlyphRun& run : layout.glyphRuns())
    for (const quint32 glyph : run.glyphIndexes()) drawn = drawn && glyph != 0;
  if (known.size() > 4096) known.clear();
  known.insert(key, drawn);
  return drawn;
}

// An italic or bold font falls back to italic or bold faces only, and a family's styled faces
// often lack scripts its upright face has (Arabic in the oblique face of a common sans, say):
// characters that no styled face draws are drawn upright, as other programs on the desktop do,
// rather than as boxes. Adds their ranges to `formats`.
void UprightWhereStyledLacks(const QString& text, const QFont& font, QPaintDevice* device,
                             QList<QTextLayout::FormatRange>& formats) {
  if (!font.italic() && font.weight() <= QFont::Normal) return;
  QFont upright = font;
  upright.setItalic(false);
  upright.setWeight(QFont::Normal);
  const QFontMetricsF primary(font, device);
  const QString styledKey = font.key(), uprightKey = upright.key();
  QTextCharFormat format;
  format.setFontItalic(false);
  format.setFontWeight(QFont::Normal);
  for (qsizetype i = 0; i < text.size();) {
    const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                           ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                           : text.at(i).unicode();
    const int units = c > 0xFFFF ? 2 : 1;
    if (c >= 0x80 && !primary.inFontUcs4(c) && !Drawn(font, styledKey, c, device) &&
        Drawn(upright, uprightKey, c, device)) {
      const auto at = static_cast<int>(i);
      if (!formats.isEmpty() && formats.back().format == format && formats.back().start + formats.back().length == at)
        formats.back().length += units;
      else
        formats.append({at, units, format});
    }
    i += units;
  }
}

}  // namespace

TextLine::TextLine(std::string_view bytes, const QFont& font, QPaintDevice* device, qreal width, qreal rowHeight,
                   qreal ascent)
    : FLayout(QString(), font, device) {
  FText.reserve(static_cast<qsizetype>(bytes.size()));
  FBytes.reserve(bytes.size() + 1);
  QList<QTextLayout::FormatRange> raw;
  QTextCharFormat rawFormat;
  rawFormat.setForeground(RawColor());
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = Utf8SequenceLength(bytes, i);
    const auto from = static_cast<int>(FText.size());
    if (n == 0) {
      FText += QChar(RawByte(static_cast<unsigned char>(bytes[i])));
      if (!raw.isEmpty() && raw.back().start + raw.back().length == from)
        ++raw.back().length;
      else
        raw.append({from, 1, rawFormat});
    } else {
      const char32_t c = Shown(Utf8Decode(bytes, i));
      if (QChar::requiresSurrogates(c)) {
        FText += QChar(QChar::highSurrogate(c));
        FText += QChar(QChar::lowSurrogate(c));
      } else {
        FText += QChar(static_cast<char16_t>(c));
      }
    }
    FBytes.resize(static_cast<size_t>(FText.size()), i);
    i += n ? n : 1;
  }
  FBytes.push_back(bytes.size());

  FLayout.setText(FText);
  QTextOption option;
  option.setTabStopDistance(8 * QFontMetricsF(font, device).horizontalAdvance(QLatin1Char(' ')));
  option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  option.setAlignment(Qt::AlignLeft);
  // Blanks at a row's end keep their width: the caret can stand after them.
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  FLayout.setTextOption(option);
  UprightWhereStyledLacks(FText, font, device, raw);
  FLayout.setFormats(raw);
  FLayout.setCacheEnabled(true);
  FLayout.beginLayout();
  for (int row = 0;; ++row) {
    QTextLine line = FLayout.createLine();
    if (!line.isValid()) break;
    // Without wrapping the row is as wide as its text; the limit only keeps the numbers sane.
    line.setLineWidth(width > 0 ? width : 16e6);
    line.setPosition(QPointF(0, row * rowHeight + ascent - line.ascent()));
    FWidth = std::max(FWidth, line.naturalTextWidth());
  }
  FLayout.endLayout();
}

int TextLine::RowOf(int pos) const {
  for (int i = 0; i < FLayout.lineCount(); ++i) {
    const QTextLine line = FLayout.lineAt(i);
    if (pos < line.textStart() + line.textLength()) return i;
  }
  return std::max(FLayout.lineCount() - 1, 0);
}

int TextLine::PositionOf(size_t byte) const {
  return static_cast<int>(std::lower_bound(FBytes.begin(), FBytes.end(), byte) - FBytes.begin());
}

qreal TextLine::CaretX(size_t byte) const {
  if (FLayout.lineCount() == 0) return 0;
  const int pos = PositionOf(byte);
  return FLayout.lineAt(RowOf(pos)).cursorToX(pos);
}

size_t TextLine::ByteAtX(int row, qreal x) const {
  if (FLayout.lineCount() == 0) return 0;
  const QTextLine line = FLayout.lineAt(std::clamp(row, 0, FLayout.lineCount() - 1));
  return ByteAt(line.xToCursor(x, QTextLine::CursorBetweenCharacters));
}

void TextLine::Draw(QPainter& p, QPointF at, size_t selFrom, size_t selTo, const QPalette& palette,
                    const QRectF& clip) const {
  QList<QTextLayout::FormatRange> selections;
  if (selFrom < selTo) {
    const int from = PositionOf(selFrom), to = PositionOf(selTo);
    if (from < to) {
      QTextCharFormat format;
      format.setBackground(palette.color(QPalette::Highlight));
      format.setForeground(palette.color(QPalette::HighlightedText));
      selections.append({from, to - from, format});
    }
  }
  p.setPen(palette.color(QPalette::Text));
  FLayout.draw(&p, at, selections, clip);
}

}  // namespace kel::qt
