// The peer of the multi-line editor: a scroll area that lays out and paints only the lines in
// view, straight from the model's text buffer, so a file of any size opens at once. Each line is
// laid out by Qt's text layout (TextLine): glyphs, the caret, clicks and the selection are where
// the fonts put them, in any script. Keys and the mouse act on the model; the picture follows it.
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
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "host/controls/RichEdit.h"
#include "platforms/qt/QtInternal.h"
#include "platforms/qt/QtTextLine.h"

namespace kel::qt {

namespace {

constexpr qreal kMargin = 3;
// A line longer than this shows its start only: laying out megabytes for one row helps nobody.
constexpr uint64_t kMaxShownBytes = 1 << 16;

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

  // The font or the way lines break changed: every line is laid out anew.
  void Relayout() {
    FLaid.clear();
    viewport()->update();
  }

  // The text of the rows painted last, one row a line: what a person sees.
  std::string ShownText() {
    std::string out;
    for (const auto& r : FShown) out += r + "\n";
    return out;
  }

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
    if (TRichEdit* editor = Editor(); editor && editor->WordWrap()) Relayout();
    Refresh(false);
  }
  void scrollContentsBy(int, int) override { viewport()->update(); }
  void changeEvent(QEvent* e) override {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) Relayout();
  }

  void paintEvent(QPaintEvent*) override {
    TRichEdit* e = Editor();
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    if (!e) return;
    const TTextBuffer& b = e->Buffer();
    const qreal rowHeight = RowHeight();
    const qreal left = kMargin - horizontalScrollBar()->value();
    const uint64_t selFrom = e->SelStart(), selTo = e->SelStart() + e->SelLength();
    const bool showSelection = e->SelLength() > 0 && (hasFocus() || !e->HideSelection());
    const uint64_t caret = e->CaretPos();
    const QRectF clip = viewport()->rect();
    FShown.clear();
    qreal y = kMargin;
    uint64_t line = Top();
    for (; line < b.LineCount() && y < viewport()->height(); ++line) {
      const uint64_t start = b.LineStart(line);
      const TextLine& t = Laid(*e, line);
      const size_t shown = t.ByteAt(static_cast<int>(t.Text().size()));
      uint64_t from = 0, to = 0;
      if (showSelection && selFrom < start + shown && selTo > start) {
        from = selFrom > start ? selFrom - start : 0;
        to = std::min<uint64_t>(selTo - start, shown);
      }
      t.Draw(p, QPointF(left, y), from, to, palette(), clip);
      const int rows = std::max(t.Rows(), 1);
      for (int r = 0; r < t.Rows() && y + r * rowHeight < viewport()->height(); ++r) {
        const QTextLine row = t.Row(r);
        FShown.push_back(FromQ(t.Text().mid(row.textStart(), row.textLength())));
      }
      if (hasFocus() && caret >= start && caret <= b.LineEnd(line)) {
        const int pos = t.PositionOf(caret - start);
        const int row = t.RowOf(pos);
        const qreal cx = left + (t.Rows() ? t.Row(row).cursorToX(pos) : 0), cy = y + row * rowHeight;
        p.setPen(palette().color(QPalette::Text));
        p.drawLine(QPointF(cx, cy), QPointF(cx, cy + rowHeight - 1));
      }
      y += rows * rowHeight;
    }
    // Lines out of view are laid out anew when they come back.
    const uint64_t keep = e->CaretLine();
    for (auto it = FLaid.begin(); it != FLaid.end();)
      it = (it->first < Top() || it->first >= line) && it->first != keep ? FLaid.erase(it) : std::next(it);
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
  int VisibleRows() const { return std::max(1, static_cast<int>((viewport()->height() - 2 * kMargin) / RowHeight())); }

  qreal RowHeight() const { return QFontMetricsF(font(), viewport()).height(); }

  // Line `line` laid out (its first kMaxShownBytes), kept while it stays in view and its bytes,
  // the font and the width stay as they are: typing lays out the line typed in, not the page.
  const TextLine& Laid(const TRichEdit& e, uint64_t line) {
    const TTextBuffer& b = e.Buffer();
    const uint64_t start = b.LineStart(line);
    std::string bytes = b.Text(start, std::min(b.LineEnd(line) - start, kMaxShownBytes));
    auto& slot = FLaid[line];
    if (slot.Line && slot.Bytes == bytes) return *slot.Line;
    const QFontMetricsF fm(font(), viewport());
    const qreal width = e.WordWrap() ? std::max<qreal>(viewport()->width() - 2 * kMargin, 20) : 0;
    slot.Line = std::make_unique<TextLine>(bytes, font(), viewport(), width, fm.height(), fm.ascent());
    slot.Bytes = std::move(bytes);
    if (!e.WordWrap()) FWidest = std::max(FWidest, static_cast<int>(std::ceil(slot.Line->Width())) + 1);
    return *slot.Line;
  }

  uint64_t OffsetAt(const TRichEdit& e, QPointF at) {
    const TTextBuffer& b = e.Buffer();
    const qreal rowHeight = RowHeight();
    const qreal x = at.x() - kMargin + horizontalScrollBar()->value();
    qreal y = kMargin;
    for (uint64_t line = Top(); line < b.LineCount(); ++line) {
      const TextLine& t = Laid(e, line);
      const int rows = std::max(t.Rows(), 1);
      for (int r = 0; r < rows; ++r) {
        if (at.y() < y + rowHeight || (r == rows - 1 && line + 1 == b.LineCount())) {
          const size_t byte = t.ByteAtX(r, x);
          // Past the part of a long line that is shown: its end.
          return byte >= t.ByteAt(static_cast<int>(t.Text().size())) ? b.LineEnd(line) : b.LineStart(line) + byte;
        }
        y += rowHeight;
      }
    }
    return b.Size();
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
    const TextLine& t = Laid(*e, line);
    const qreal cx = t.CaretX(e->CaretPos() - e->Buffer().LineStart(line));
    const int view = viewport()->width() - 2 * static_cast<int>(kMargin);
    horizontalScrollBar()->setRange(0, std::max(horizontalScrollBar()->maximum(), FWidest - view));
    if (cx < horizontalScrollBar()->value())
      horizontalScrollBar()->setValue(static_cast<int>(cx));
    else if (cx > horizontalScrollBar()->value() + view)
      horizontalScrollBar()->setValue(static_cast<int>(cx) - view + 10);
  }

  struct LaidLine {
    std::string Bytes;
    std::unique_ptr<TextLine> Line;
  };
  std::map<uint64_t, LaidLine> FLaid;  // by line number
  bool FPending = false, FFollowCaret = false;
  std::pair<uint64_t, uint64_t> FOffered;  // the selection last offered as the primary one
  QElapsedTimer FSinceDoubleClick;
  QPointF FDoubleClickAt;
  int FWidest = 0;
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
        View()->Relayout();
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
        View()->Relayout();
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
