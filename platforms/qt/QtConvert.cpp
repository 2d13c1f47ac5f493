// Conversions between the model's values and Qt's.
#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "host/base/Utf8.h"
#include "platforms/qt/QtInternal.h"

namespace kel::qt {

QString ToQ(std::string_view s) {
  QString out;
  out.reserve(static_cast<qsizetype>(s.size()));
  size_t run = 0;  // start of the valid text not yet converted
  auto flush = [&](size_t end) {
    if (end > run) out += QString::fromUtf8(s.data() + run, static_cast<qsizetype>(end - run));
  };
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8SequenceLength(s, i);
    if (n) {
      i += n;
      continue;
    }
    flush(i);
    out += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(s[i])));
    run = ++i;
  }
  flush(s.size());
  return out;
}

std::string FromQ(const QString& s) {
  std::string out;
  out.reserve(static_cast<size_t>(s.size()));
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
      Utf8Append(out, QChar::surrogateToUcs4(c, s[++i].unicode()));
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      out += static_cast<char>(c - 0xDC00);  // a byte that was not UTF-8 on the way in
    } else if (QChar::isSurrogate(c)) {
      Utf8Append(out, 0xFFFD);
    } else {
      Utf8Append(out, c);
    }
  }
  return out;
}

QColor ToQColor(TColor c) {
  const auto rgb = static_cast<uint32_t>(ColorToRGB(c));
  return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>((rgb >> 16) & 0xFF));
}

QFont ToQFont(const TFont& font) {
  QFont f(ToQ(font.Name()));
  f.setStyleHint(QFont::SansSerif);
  // Pixels rather than points, so that the size is the same whatever the screen's resolution.
  f.setPixelSize(std::max(std::abs(font.Height()), 1));
  f.setBold(font.Style().Contains(fsBold));
  f.setItalic(font.Style().Contains(fsItalic));
  f.setUnderline(font.Style().Contains(fsUnderline));
  f.setStrikeOut(font.Style().Contains(fsStrikeOut));
  return f;
}

QImage ToQImage(const TGraphic& g, bool transparent, int firstOf) {
  const int w = firstOf > 1 ? g.Width() / firstOf : g.Width();
  QImage img(std::max(w, 0), g.Height(), QImage::Format_ARGB32);
  // The bottom-left pixel names the colour that stays transparent, as glyph strips have it.
  const uint32_t clear = g.Pixel(0, g.Height() - 1);
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t px = g.Pixel(x, y);
      img.setPixel(x, y, transparent && px == clear ? 0u : (0xFF000000u | px));
    }
  return img;
}

}  // namespace kel::qt
