// The peer of the multi-line editor: a scroll area that lays out and paints only the lines in
// view, straight from the model's text buffer, so a file of any size opens at once. Keys and
// the mouse act on the model; the picture follows it.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "host/controls/RichEdit.h"
#include "platforms/qt/QtInternal.h"

namespace kel::qt {

namespace {

constexpr qreal kMargin = 3;
// A line longer than this shows its start only: laying out megabytes for one row helps nobody.
constexpr uint64_t kMaxShownBytes = 1 << 16;

// One character as shown, with the bytes it stands for.
struct Glyph {
  QString Text;
  uint64_t Offset;  // in the buffer
  bool Tab = false;
  bool Raw = false;  // a byte that is not UTF-8, shown as itself
};

// One screen row: a whole line, or a part of it when wrapping.
struct Row {
  uint64_t Line = 0;
  size_t From = 0, To = 0;  // glyphs [From, To)
  std::vector<qreal> X;     // left edge of each glyph, and the end
};

std::vector<Glyph> Decode(const std::string& bytes, uint64_t start) {
  std::vector<Glyph> out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const size_t n = Utf8CharLength(bytes, i);
    Glyph g{{}, start + i};
    if (b == '\t') {
      g.Tab = true;
    } else if (b < 0x20 || b == 0x7F) {
      // Control bytes (NUL among them) show as their picture, never vanish.
      g.Text = QChar(static_cast<char16_t>(b == 0x7F ? 0x2421 : 0x2400 + b));
    } else if (b < 0x80 || n > 1) {
      g.Text = QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(n));
    } else {
      // Not UTF-8: Latin-1 text reads as Latin-1; the C1 bytes get the replacement mark.
      g.Raw = true;
      g.Text = QChar(static_cast<char16_t>(b >= 0xA0 ? b : 0xFFFD));
    }
    out.push_back(std::move(g));
    i += n;
  }
  return out;
}

class EditorView : public QAbstractScrollArea, public ModelLink {
 public:
  EditorView() {
    setFrameShape(QFrame::StyledPanel);
    viewport()->setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_InputMethodEnabled);
  }

  TRichEdit* Editor() const { return dynamic_cast<TRichEdit*>(Control); }

  // The model changed: bring the scroll bars in step and repaint, on the next turn of the loop
  // for a run of changes (typing a line is one repaint).
  void Refresh(bool followCaret) {
    FFollowCaret = FFollowCaret || followCaret;
    if (FPending) return;
    FPending = true;
    QTimer::singleShot(0, this, [this] { CatchUp(); });
  }

  void CatchUp() {
    FPending = false;
    TRichEdit* e = Editor();
    if (!e) return;
    const auto lines = static_cast<int>(std::min<uint64_t>(e->Buffer().LineCount(), INT32_MAX));
    verticalScrollBar()->setRange(0, std::max(lines - 1, 0));
    verticalScrollBar()->setPageStep(std::max(VisibleRows() - 1, 1));
    verticalScrollBar()->setSingleStep(1);
    if (e->WordWrap()) {
      horizontalScrollBar()->setRange(0, 0);
    } else {
      horizontalScrollBar()->setRange(0, std::max(0, FWidest - viewport()->width() + 2 * static_cast<int>(kMargin)));
      horizontalScrollBar()->setPageStep(viewport()->width());
    }
    if (std::exchange(FFollowCaret, false)) ShowCaret();
    viewport()->update();
    // A new selection becomes the primary selection, once for a run of changes.
    const std::pair<uint64_t, uint64_t> sel{e->SelStart(), e->SelLength()};
    if (sel != FOffered && sel.second) Guarded([&] { e->SelectionToPrimary(); });
    FOffered = sel;
  }

  // The text of the rows painted last, one row a line: what a person sees.
  std::string ShownText() {
    std::string out;
    for (const auto& r : FShown) out += r + "\n";
    return out;
  }
  int LinesLaidOut() const { return FLinesLaidOut; }

 protected:
  bool focusNextPrevChild(bool) override { return false; }

  void focusInEvent(QFocusEvent* e) override {
    QAbstractScrollArea::focusInEvent(e);
    FocusFromQt(Control, e->reason());
    viewport()->update();
  }
  void focusOutEvent(QFocusEvent* e) override {
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
  }

  void resizeEvent(QResizeEvent* e) override {
    QAbstractScrollArea::resizeEvent(e);
    Refresh(false);
  }
  void scrollContentsBy(int, int) override { viewport()->update(); }

  void paintEvent(QPaintEvent*) override {
    TRichEdit* e = Editor();
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    if (!e) return;
    const QFontMetricsF fm(font());
    const qreal lineHeight = fm.height();
    const qreal left = kMargin - horizontalScrollBar()->value();
    const uint64_t selFrom = e->SelStart(), selTo = e->SelStart() + e->SelLength();
    const bool showSelection = e->SelLength() > 0 && (hasFocus() || !e->HideSelection());
    FShown.clear();
    FLinesLaidOut = 0;
    qreal y = kMargin;
    for (uint64_t line = Top(); line < e->Buffer().LineCount() && y < viewport()->height(); ++line) {
      std::vector<Glyph> glyphs;
      std::vector<Row> rows = Layout(*e, line, fm, glyphs);
      ++FLinesLaidOut;
      for (const Row& r : rows) {
        if (y >= viewport()->height()) break;
        QString shown;
        // Glyphs of one look are drawn as one run, not one call each.
        auto selected = [&](size_t i) {
          return showSelection && glyphs[i].Offset >= selFrom && glyphs[i].Offset < selTo;
        };
        for (size_t i = r.From; i < r.To;) {
          const Glyph& g = glyphs[i];
          const bool sel = selected(i);
          size_t end = i + 1;
          QString run = g.Tab ? QString() : g.Text;
          if (!g.Tab)
            while (end < r.To && !glyphs[end].Tab && glyphs[end].Raw == g.Raw && selected(end) == sel)
              run += glyphs[end++].Text;
          const qreal x0 = left + r.X[i - r.From], x1 = left + r.X[end - r.From];
          if (sel) p.fillRect(QRectF(x0, y, x1 - x0, lineHeight), palette().color(QPalette::Highlight));
          if (!g.Tab) {
            p.setPen(sel     ? palette().color(QPalette::HighlightedText)
                     : g.Raw ? QColor(160, 0, 0)
                             : palette().color(QPalette::Text));
            p.drawText(QPointF(x0, y + fm.ascent()), run);
          }
          shown += g.Tab ? QString("\t") : run;
          i = end;
        }
        FShown.push_back(FromQ(shown));
        // The caret: at the row holding it (the end of a wrapped row belongs to the next one).
        const uint64_t caret = e->CaretPos();
        const uint64_t rowStart = r.From < glyphs.size() ? glyphs[r.From].Offset : e->Buffer().LineEnd(line);
        const uint64_t rowEnd = r.To < glyphs.size() ? glyphs[r.To].Offset : e->Buffer().LineEnd(line);
        const bool lastRow = &r == &rows.back();
        if (hasFocus() && caret >= rowStart && (caret < rowEnd || (lastRow && caret <= rowEnd))) {
          qreal cx = r.X.back();
          for (size_t i = r.From; i < r.To; ++i)
            if (glyphs[i].Offset >= caret) {
              cx = r.X[i - r.From];
              break;
            }
          p.setPen(palette().color(QPalette::Text));
          p.drawLine(QPointF(left + cx, y), QPointF(left + cx, y + lineHeight - 1));
        }
        y += lineHeight;
      }
    }
    if (!e->WordWrap() && FWidest > horizontalScrollBar()->maximum() + viewport()->width()) Refresh(false);
  }

  void keyPressEvent(QKeyEvent* ev) override {
    TRichEdit* e = Editor();
    if (!e) return QAbstractScrollArea::keyPressEvent(ev);
    const auto mods = ev->modifiers();
    // A page is what this view shows: the peer knows it, so it moves the caret by that many lines.
    if ((ev->key() == Qt::Key_PageUp || ev->key() == Qt::Key_PageDown) &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
      const bool down = ev->key() == Qt::Key_PageDown, shift = mods & Qt::ShiftModifier;
      const int page = std::max(VisibleRows() - 1, 1);
      verticalScrollBar()->setValue(verticalScrollBar()->value() + (down ? page : -page));
      Guarded([&] {
        for (int i = 0; i < page; ++i) e->MoveCaret(down ? TCaretMove::LineDown : TCaretMove::LineUp, shift);
      });
      return;
    }
    // Every other key is the model's: the editor's keys, the window's shortcuts, typing.
    if (!RouteKey(Control, ev) && !IsRoutedKey(ev)) QAbstractScrollArea::keyPressEvent(ev);
  }
  void keyReleaseEvent(QKeyEvent* ev) override { ev->accept(); }

  void inputMethodEvent(QInputMethodEvent* ev) override {
    const std::string text = FromQ(ev->commitString());
    ev->accept();
    if (TRichEdit* e = Editor(); e && !text.empty()) Guarded([&] { e->SetSelText(text); });
  }

  void mousePressEvent(QMouseEvent* ev) override {
    if (ev->button() != Qt::LeftButton && ev->button() != Qt::MiddleButton) return;
    setFocus(Qt::MouseFocusReason);
    TRichEdit* e = Editor();
    if (!e) return;
    const uint64_t at = OffsetAt(*e, ev->position());
    // A middle click pastes the primary selection where it lands.
    if (ev->button() == Qt::MiddleButton) return Guarded([&] { e->PastePrimaryAt(at); });
    // A third click soon after a double-click, where it was, takes the whole line.
    if (FSinceDoubleClick.isValid() && FSinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
        (ev->position() - FDoubleClickAt).manhattanLength() < QApplication::startDragDistance()) {
      FSinceDoubleClick.invalidate();
      return Guarded([&] { e->SelectLineAt(at); });
    }
    FSinceDoubleClick.invalidate();
    Guarded([&] { e->SetCaret(at, ev->modifiers() & Qt::ShiftModifier); });
  }
  void mouseDoubleClickEvent(QMouseEvent* ev) override {
    if (ev->button() != Qt::LeftButton) return;
    TRichEdit* e = Editor();
    if (!e) return;
    const uint64_t at = OffsetAt(*e, ev->position());
    Guarded([&] { e->SelectWordAt(at); });
    FSinceDoubleClick.start();
    FDoubleClickAt = ev->position();
  }
  void mouseMoveEvent(QMouseEvent* ev) override {
    if (!(ev->buttons() & Qt::LeftButton)) return;
    if (TRichEdit* e = Editor()) {
      const uint64_t at = OffsetAt(*e, ev->position());
      Guarded([&] { e->SetCaret(at, true); });
    }
  }

 private:
  uint64_t Top() const { return static_cast<uint64_t>(verticalScrollBar()->value()); }
  int VisibleRows() const {
    const qreal h = QFontMetricsF(font()).height();
    return std::max(1, static_cast<int>((viewport()->height() - 2 * kMargin) / h));
  }

  // The glyphs of `line` broken into rows (one without wrapping), with each glyph's x.
  std::vector<Row> Layout(const TRichEdit& e, uint64_t line, const QFontMetricsF& fm, std::vector<Glyph>& glyphs) {
    const TTextBuffer& b = e.Buffer();
    const uint64_t start = b.LineStart(line);
    const uint64_t length = std::min(b.LineEnd(line) - start, kMaxShownBytes);
    glyphs = Decode(b.Text(start, length), start);
    const qreal tabWidth = 8 * fm.horizontalAdvance(QLatin1Char(' '));
    const qreal avail = e.WordWrap() ? std::max<qreal>(viewport()->width() - 2 * kMargin, 20) : 1e18;
    std::vector<Row> rows;
    Row row{line, 0, 0, {0}};
    size_t lastSpace = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      const qreal x = row.X.back();
      const qreal w =
          glyphs[i].Tab ? (std::floor(x / tabWidth) + 1) * tabWidth - x : fm.horizontalAdvance(glyphs[i].Text);
      if (x + w > avail && i > row.From) {
        // Break after the last blank of the row when there is one, else before this glyph.
        const size_t cut = lastSpace > row.From ? lastSpace : i;
        row.To = cut;
        row.X.resize(cut - row.From + 1);
        rows.push_back(row);
        row = Row{line, cut, cut, {0}};
        lastSpace = 0;
        for (size_t k = cut; k < i; ++k) {
          const qreal kx = row.X.back();
          row.X.push_back(kx + (glyphs[k].Tab ? (std::floor(kx / tabWidth) + 1) * tabWidth - kx
                                              : fm.horizontalAdvance(glyphs[k].Text)));
        }
        --i;
        continue;
      }
      row.X.push_back(x + w);
      if (glyphs[i].Text == " " || glyphs[i].Tab) lastSpace = i + 1;
    }
    row.To = glyphs.size();
    rows.push_back(row);
    if (!e.WordWrap()) FWidest = std::max(FWidest, static_cast<int>(row.X.back()) + 1);
    return rows;
  }

  uint64_t OffsetAt(const TRichEdit& e, QPointF at) {
    const QFontMetricsF fm(font());
    const qreal lineHeight = fm.height();
    const qreal x = at.x() - kMargin + horizontalScrollBar()->value();
    qreal y = kMargin;
    uint64_t line = Top();
    for (; line < e.Buffer().LineCount(); ++line) {
      std::vector<Glyph> glyphs;
      const std::vector<Row> rows = Layout(e, line, fm, glyphs);
      for (const Row& r : rows) {
        if (at.y() < y + lineHeight || (&r == &rows.back() && line + 1 == e.Buffer().LineCount())) {
          for (size_t i = r.From; i < r.To; ++i)
            if (x < (r.X[i - r.From] + r.X[i - r.From + 1]) / 2) return glyphs[i].Offset;
          return r.To < glyphs.size() ? glyphs[r.To].Offset : e.Buffer().LineEnd(line);
        }
        y += lineHeight;
      }
    }
    return e.Buffer().Size();
  }

  // Scrolls so that the caret's line is in view, and its column when not wrapping.
  void ShowCaret() {
    TRichEdit* e = Editor();
    if (!e) return;
    const uint64_t line = e->CaretLine();
    const int rows = VisibleRows();
    if (line < Top())
      verticalScrollBar()->setValue(static_cast<int>(line));
    else if (line >= Top() + static_cast<uint64_t>(rows))
      verticalScrollBar()->setValue(static_cast<int>(line - static_cast<uint64_t>(rows) + 1));
    if (e->WordWrap()) return;
    const QFontMetricsF fm(font());
    std::vector<Glyph> glyphs;
    const std::vector<Row> r = Layout(*e, line, fm, glyphs);
    qreal cx = r.front().X.back();
    for (size_t i = 0; i < glyphs.size(); ++i)
      if (glyphs[i].Offset >= e->CaretPos()) {
        cx = r.front().X[i];
        break;
      }
    const int view = viewport()->width() - 2 * static_cast<int>(kMargin);
    horizontalScrollBar()->setRange(0, std::max(horizontalScrollBar()->maximum(), FWidest - view));
    if (cx < horizontalScrollBar()->value())
      horizontalScrollBar()->setValue(static_cast<int>(cx));
    else if (cx > horizontalScrollBar()->value() + view)
      horizontalScrollBar()->setValue(static_cast<int>(cx) - view + 10);
  }

  bool FPending = false, FFollowCaret = false;
  std::pair<uint64_t, uint64_t> FOffered;  // the selection last offered as the primary one
  QElapsedTimer FSinceDoubleClick;
  QPointF FDoubleClickAt;
  int FWidest = 0;
  int FLinesLaidOut = 0;
  std::vector<std::string> FShown;
};

class RichEditPeer : public QtPeer {
 public:
  explicit RichEditPeer(TRichEdit& e) : QtPeer(e) { Attach(new EditorView); }
  std::string ShownText() const override { return View()->ShownText(); }
  void CatchUp() override { View()->CatchUp(); }

 protected:
  EditorView* View() const { return static_cast<EditorView*>(FWidget.data()); }
  bool FillsBackground() const override { return true; }
  void Update(TAspect a) override {
    auto& e = static_cast<TRichEdit&>(FControl);
    switch (a) {
      case TAspect::Style: {
        const bool always = !e.HideScrollBars();
        auto policy = [&](bool wanted) {
          return !wanted ? Qt::ScrollBarAlwaysOff : always ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
        };
        View()->setVerticalScrollBarPolicy(policy(e.ScrollBars() == ssVertical || e.ScrollBars() == ssBoth));
        View()->setHorizontalScrollBarPolicy(
            policy(!e.WordWrap() && (e.ScrollBars() == ssHorizontal || e.ScrollBars() == ssBoth)));
        View()->Refresh(true);
        break;
      }
      case TAspect::Text:
      case TAspect::Selection:
        View()->Refresh(true);
        EditorChanged(View(), a == TAspect::Text);
        break;
      case TAspect::Font:
      case TAspect::Color:
        View()->Refresh(false);
        break;
      default:
        break;
    }
  }
};

}  // namespace

std::unique_ptr<TControlPeer> CreateRichEditPeer(TControl& c) {
  if (auto* e = dynamic_cast<TRichEdit*>(&c)) return std::make_unique<RichEditPeer>(*e);
  return nullptr;
}

}  // namespace kel::qt
