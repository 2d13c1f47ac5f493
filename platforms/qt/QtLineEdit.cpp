// The one-line edit's widget (see QtLineEdit.h): a frame drawn by the style, the part of the text
// in view laid out and drawn with the selection and the caret, and the mouse's clicks turned into
// the model's caret, selection and pastes.
#include "platforms/qt/QtLineEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <algorithm>
#include <string_view>
#include <vector>

#include "host/base/Utf8.h"
#include "host/controls/StdCtrls.h"

namespace kel::qt {

namespace {

// Pixels between the inside of the frame and the text, as the desktop's edits leave them.
constexpr int kHorizontalMargin = 2;
// The most text around the caret an input method is told about.
constexpr size_t kSurrounding = 256;

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The start of the character that holds byte `pos` (a stray byte is a character of its own).
size_t CharStart(std::string_view s, size_t pos) {
  if (pos >= s.size()) return s.size();
  if (!Continuation(s[pos])) return pos;
  for (size_t back = 1; back <= 3 && back <= pos; ++back)
    if (!Continuation(s[pos - back])) return Utf8SequenceLength(s, pos - back) > back ? pos - back : pos;
  return pos;
}

size_t CharsAfter(std::string_view s, size_t from, size_t n) {
  for (; n > 0 && from < s.size(); --n) from += Utf8CharSize(s, from);
  return from;
}

size_t CharsBefore(std::string_view s, size_t to, size_t n) {
  for (; n > 0 && to > 0; --n) to = Utf8PreviousChar(s, to);
  return to;
}

// Bytes [from, to) of the text as the edit shows them: one `mask` per character when there is
// one, else the characters (a byte that is not UTF-8 as ToQ shows it; line breaks and other
// control characters as blanks, so that a font without them draws no boxes). `bytes` gets the
// byte where each UTF-16 unit comes from, and `to` at the end.
QString Shown(std::string_view text, size_t from, size_t to, char mask, std::vector<size_t>* bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(to - from));
  if (bytes) bytes->reserve(to - from + 1);
  for (size_t i = from; i < to;) {
    const size_t n = Utf8SequenceLength(text, i);
    char32_t c = mask ? static_cast<unsigned char>(mask)
                 : n  ? Utf8Decode(text, i)
                      : 0xDC00 + static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t') || c == 0x2028 || c == 0x2029 || c == 0xFFFC) c = ' ';
    if (c > 0xFFFF) {
      out += QChar(QChar::highSurrogate(c));
      out += QChar(QChar::lowSurrogate(c));
      if (bytes) bytes->push_back(i);
    } else {
      out += QChar(static_cast<char16_t>(c));
    }
    if (bytes) bytes->push_back(i);
    i += n ? n : 1;
  }
  if (bytes) bytes->push_back(to);
  return out;
}

// Whether a key is the edit's own rather than a shortcut of the window, as for every desktop
// edit: moves, selections, the clipboard's keys and typing.
bool EditKey(QKeyEvent* k, bool readOnly) {
  using K = QKeySequence;
  for (K::StandardKey key :
       {K::Copy, K::MoveToNextWord, K::MoveToPreviousWord, K::MoveToStartOfLine, K::MoveToEndOfLine,
        K::MoveToStartOfBlock, K::MoveToEndOfBlock, K::MoveToStartOfDocument, K::MoveToEndOfDocument, K::SelectNextWord,
        K::SelectPreviousWord, K::SelectStartOfLine, K::SelectEndOfLine, K::SelectStartOfBlock, K::SelectEndOfBlock,
        K::SelectStartOfDocument, K::SelectAll, K::SelectEndOfDocument})
    if (k->matches(key)) return true;
  if (readOnly) return false;
  for (K::StandardKey key : {K::Paste, K::Cut, K::Redo, K::Undo, K::DeleteCompleteLine})
    if (k->matches(key)) return true;
  const auto mods = k->modifiers();
  if (mods != Qt::NoModifier && mods != Qt::ShiftModifier && mods != Qt::KeypadModifier) return false;
  switch (k->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Right:
      return true;
    default:
      return k->key() < Qt::Key_Escape;
  }
}

}  // namespace

// Bytes [From, To) of the model's text laid out on one line.
class TextStretch {
 public:
  TextStretch(std::string_view text, size_t from, size_t to, char mask, const QFont& font, Qt::LayoutDirection dir)
      : From(from), To(to) {
    Layout.setText(Shown(text, from, to, mask, &FBytes));
    Layout.setFont(font);
    Layout.setCacheEnabled(true);
    QTextOption option;
    option.setTextDirection(dir);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    Layout.setTextOption(option);
    Layout.beginLayout();
    QTextLine line = Layout.createLine();
    Layout.endLayout();
    Width = line.naturalTextWidth();
    Ascent = qRound(line.ascent());
  }
  // The UTF-16 position of byte `at` (From <= at <= To).
  int Unit(size_t at) const {
    return static_cast<int>(std::lower_bound(FBytes.begin(), FBytes.end(), at) - FBytes.begin());
  }
  qreal X(size_t at) const { return Layout.lineAt(0).cursorToX(Unit(at)); }
  // The start of the character under `x`, and the boundary between characters nearest to it.
  size_t On(qreal x) const {
    return FBytes[static_cast<size_t>(Layout.lineAt(0).xToCursor(x, QTextLine::CursorOnCharacter))];
  }
  size_t Nearest(qreal x) const { return FBytes[static_cast<size_t>(Layout.lineAt(0).xToCursor(x))]; }

  const size_t From, To;
  QTextLayout Layout;
  qreal Width = 0;
  int Ascent = 0;

 private:
  std::vector<size_t> FBytes;
};

LineEdit::LineEdit() {
  // Every change goes through the model: no context menu or dropping that would bypass it.
  setContextMenuPolicy(Qt::NoContextMenu);
  setAcceptDrops(false);
  setAttribute(Qt::WA_InputMethodEnabled);
  setBackgroundRole(QPalette::Base);
  setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
  setCursor(Qt::IBeamCursor);
}

LineEdit::~LineEdit() = default;

TEdit* LineEdit::Edit() const { return dynamic_cast<TEdit*>(Control); }

void LineEdit::TextChanged() {
  FDirty = true;
  RestartBlink();
}

void LineEdit::SelectionChanged() {
  FDirty = true;
  RestartBlink();
}

void LineEdit::StyleChanged() {
  const TEdit* e = Edit();
  setAttribute(Qt::WA_InputMethodEnabled, e && !e->ReadOnly());
  update();
}

std::string LineEdit::Shown() const {
  const TEdit* e = Edit();
  return e ? FromQ(kel::qt::Shown(e->Text(), 0, e->Text().size(), e->PasswordChar(), nullptr)) : std::string();
}

std::string LineEdit::ShownSelection() const {
  const TEdit* e = Edit();
  if (!e) return {};
  const size_t from = std::min(e->CaretOffset(), e->AnchorOffset()), to = std::max(e->CaretOffset(), e->AnchorOffset());
  return FromQ(kel::qt::Shown(e->Text(), from, to, e->PasswordChar(), nullptr));
}

QRect LineEdit::LineRect() const {
  QStyleOptionFrame panel;
  panel.initFrom(this);
  panel.rect = contentsRect();
  panel.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, this);
  const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
  const int h = fontMetrics().height();
  return {r.x() + kHorizontalMargin, r.y() + (r.height() - h + 1) / 2, r.width() - 2 * kHorizontalMargin, h};
}

std::unique_ptr<TextStretch> LineEdit::After(size_t from, qreal width) const {
  const TEdit& e = *Edit();
  const std::string_view s = e.Text();
  // A first guess of the characters needed, doubled until they are enough.
  size_t n = static_cast<size_t>(width) / static_cast<size_t>(std::max(fontMetrics().averageCharWidth(), 1)) * 2 + 16;
  for (;; n *= 2) {
    const size_t to = CharsAfter(s, from, n);
    auto run = std::make_unique<TextStretch>(s, from, to, e.PasswordChar(), font(), layoutDirection());
    if (to == s.size() || run->Width >= width) return run;
  }
}

std::unique_ptr<TextStretch> LineEdit::Before(size_t to, qreal width) const {
  const TEdit& e = *Edit();
  const std::string_view s = e.Text();
  size_t n = static_cast<size_t>(width) / static_cast<size_t>(std::max(fontMetrics().averageCharWidth(), 1)) * 2 + 16;
  for (;; n *= 2) {
    const size_t from = CharsBefore(s, to, n);
    auto run = std::make_unique<TextStretch>(s, from, to, e.PasswordChar(), font(), layoutDirection());
    if (from == 0 || run->Width >= width) return run;
  }
}

void LineEdit::ScrollSoThat(size_t at, qreal x) const {
  const auto run = Before(at, x);
  const qreal origin = run->X(at) - x;
  if (origin <= 0) {
    FStart = run->From, FShift = 0;
    return;
  }
  FStart = run->On(origin);
  FShift = std::max<qreal>(origin - run->X(FStart), 0);
}

const TextStretch& LineEdit::InView() const {
  if (!FDirty && FView) return *FView;
  FDirty = false;
  const TEdit* e = Edit();
  const std::string_view s = e ? std::string_view(e->Text()) : std::string_view();
  if (!e) return *(FView = std::make_unique<TextStretch>(s, 0, 0, 0, font(), layoutDirection()));
  const qreal width = std::max(LineRect().width(), 1);
  const size_t caret = e->CaretOffset();
  // The text may have changed under the first character in view.
  FStart = CharStart(s, std::min(FStart, s.size()));
  if (caret < FStart || (caret == FStart && FShift > 0)) FStart = caret, FShift = 0;
  FView = After(FStart, FShift + width + 1);
  if (caret > FView->To || FView->X(caret) - FShift >= width) {
    ScrollSoThat(caret, width - 1);
    FView = After(FStart, FShift + width + 1);
  }
  if (FView->To == s.size() && (FStart > 0 || FShift > 0) && FView->Width + 1 - FShift < width) {
    ScrollSoThat(s.size(), width - 2);
    FView = After(FStart, FShift + width + 1);
  }
  return *FView;
}

size_t LineEdit::OffsetAt(qreal x) const {
  const TextStretch& view = InView();
  return view.Nearest(x - LineRect().x() + FShift);
}

QRect LineEdit::RectOf(size_t from, size_t to) const {
  const TextStretch& view = InView();
  if (!Edit() || from < view.From || to > view.To || from > to) return {};
  const QRect line = LineRect();
  const qreal left = view.X(from) - FShift, right = view.X(to) - FShift;
  const int width = from == to ? style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this) : 0;
  QRect r(QPoint(line.x() + qRound(std::min(left, right)), line.y()),
          QPoint(line.x() + qRound(std::max(left, right)) + std::max(width, 1) - 1, line.bottom()));
  return r.intersected(rect());
}

void LineEdit::RestartBlink() {
  FCaretOn = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (hasFocus() && flash >= 2)
    FBlink.start(flash / 2, this);
  else
    FBlink.stop();
  update();
}

void LineEdit::SelectInModel(size_t anchor, size_t caret) {
  TEdit* e = Edit();
  if (!e || (anchor == e->AnchorOffset() && caret == e->CaretOffset())) return;
  const std::string_view s = e->Text();
  const auto [from, to] = std::minmax(anchor, caret);
  const int start = static_cast<int>(Utf8Length(s.substr(0, anchor)));
  const int length = static_cast<int>(Utf8Length(s.substr(from, to - from)));
  Guarded([&] {
    e->SetSelStart(start);
    if (caret != anchor) e->SetSelLength(caret > anchor ? length : -length);
  });
}

bool LineEdit::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    const TEdit* edit = Edit();
    if (edit && EditKey(static_cast<QKeyEvent*>(e), edit->ReadOnly())) e->accept();
    return true;
  }
  return LinkedText<QWidget>::event(e);
}

void LineEdit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionFrame panel;
  panel.initFrom(this);
  panel.rect = contentsRect();
  panel.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, this);
  panel.midLineWidth = 0;
  panel.state |= QStyle::State_Sunken;
  const TEdit* e = Edit();
  if (e && e->ReadOnly()) panel.state |= QStyle::State_ReadOnly;
  panel.features = QStyleOptionFrame::None;
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
  if (!e) return;
  const TextStretch& view = InView();
  const QRect clip = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
  p.setClipRect(clip);
  const QRect line = LineRect();
  const QPointF topLeft(line.x() - FShift, line.y() - (view.Ascent - fontMetrics().ascent()));
  const QPalette& pal = palette();
  p.setPen(pal.text().color());
  // The selection shows while the focus is in the edit, as on every desktop.
  QList<QTextLayout::FormatRange> selections;
  const size_t from = std::min(e->CaretOffset(), e->AnchorOffset()), to = std::max(e->CaretOffset(), e->AnchorOffset());
  if (from < to && window()->focusWidget() == this && from < view.To && to > view.From) {
    QTextLayout::FormatRange range;
    range.start = view.Unit(std::max(from, view.From));
    range.length = view.Unit(std::min(to, view.To)) - range.start;
    range.format.setBackground(pal.brush(QPalette::Highlight));
    range.format.setForeground(pal.brush(QPalette::HighlightedText));
    selections.append(range);
  }
  view.Layout.draw(&p, topLeft, selections, clip);
  const size_t caret = e->CaretOffset();
  if (hasFocus() && FCaretOn && !e->ReadOnly() && caret >= view.From && caret <= view.To)
    view.Layout.drawCursor(&p, topLeft, view.Unit(caret),
                           style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel, this));
}

void LineEdit::resizeEvent(QResizeEvent* e) {
  FDirty = true;
  LinkedText<QWidget>::resizeEvent(e);
}

void LineEdit::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange ||
      e->type() == QEvent::LayoutDirectionChange) {
    FDirty = true;
    update();
  }
  LinkedText<QWidget>::changeEvent(e);
}

void LineEdit::focusInEvent(QFocusEvent* e) {
  LinkedText<QWidget>::focusInEvent(e);
  RestartBlink();
}

void LineEdit::focusOutEvent(QFocusEvent* e) {
  FBlink.stop();
  update();
  LinkedText<QWidget>::focusOutEvent(e);
}

void LineEdit::timerEvent(QTimerEvent* e) {
  if (e->timerId() != FBlink.timerId()) return LinkedText<QWidget>::timerEvent(e);
  FCaretOn = !FCaretOn;
  if (const TEdit* edit = Edit()) update(RectOf(edit->CaretOffset(), edit->CaretOffset()).adjusted(-1, 0, 1, 0));
}

// A click puts the caret at the point (Shift+click selects up to it) and a drag selects; a
// double-click takes a word, a third click the whole text, a middle click pastes the primary
// selection where it lands. All of it through the model, which decides what may be offered.
void LineEdit::mousePressEvent(QMouseEvent* ev) {
  TEdit* edit = Edit();
  const bool triple = FSinceDoubleClick.isValid() &&
                      FSinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
                      (ev->position() - FDoubleClickAt).manhattanLength() < QApplication::startDragDistance();
  FSinceDoubleClick.invalidate();
  if (!edit || (ev->button() != Qt::LeftButton && ev->button() != Qt::MiddleButton))
    return LinkedText<QWidget>::mousePressEvent(ev);
  // The click gives the edit the focus; an inactive window gets no focus event, so the model is
  // told directly then.
  setFocus(Qt::MouseFocusReason);
  if (Edit() && !edit->Focused() && edit->CanFocus()) Guarded([&] { edit->SetFocus(); });
  if (!Edit()) return;  // the focus moved the model, which may have closed the window
  const size_t at = OffsetAt(ev->position().x());
  if (ev->button() == Qt::MiddleButton) return Guarded([&] { edit->PastePrimaryAt(at); });
  if (triple) return Guarded([&] { edit->SelectAll(); });
  FDragging = true;
  SelectInModel(ev->modifiers() & Qt::ShiftModifier ? edit->AnchorOffset() : at, at);
}

void LineEdit::mouseMoveEvent(QMouseEvent* ev) {
  TEdit* edit = Edit();
  if (!edit || !FDragging || !(ev->buttons() & Qt::LeftButton)) return LinkedText<QWidget>::mouseMoveEvent(ev);
  SelectInModel(edit->AnchorOffset(), OffsetAt(ev->position().x()));
}

void LineEdit::mouseReleaseEvent(QMouseEvent* ev) {
  if (ev->button() == Qt::LeftButton) FDragging = false;
  LinkedText<QWidget>::mouseReleaseEvent(ev);
}

void LineEdit::mouseDoubleClickEvent(QMouseEvent* ev) {
  TEdit* edit = Edit();
  if (!edit || ev->button() != Qt::LeftButton) return LinkedText<QWidget>::mouseDoubleClickEvent(ev);
  FDragging = false;
  const size_t at = OffsetAt(ev->position().x());
  Guarded([&] { edit->SelectWordAt(at); });
  FSinceDoubleClick.start();
  FDoubleClickAt = ev->position();
}

// An input method is told about the text around the caret, never a secret's.
QVariant LineEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  const TEdit* e = Edit();
  if (!e) return LinkedText<QWidget>::inputMethodQuery(query);
  const std::string_view s = e->Text();
  const size_t caret = e->CaretOffset(), anchor = e->AnchorOffset();
  const bool secret = e->Secret();
  // The text it may see: a stretch around the caret.
  const size_t from = secret ? caret : CharsBefore(s, caret, kSurrounding);
  const size_t to = secret ? caret : CharsAfter(s, caret, kSurrounding);
  auto units = [&](size_t a, size_t b) { return kel::qt::Shown(s, a, b, e->PasswordChar(), nullptr).size(); };
  switch (query) {
    case Qt::ImEnabled:
      return !e->ReadOnly();
    case Qt::ImHints:
      return static_cast<int>(secret ? Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase |
                                           Qt::ImhNoPredictiveText
                                     : Qt::ImhNone);
    case Qt::ImCursorRectangle:
      return RectOf(caret, caret);
    case Qt::ImAnchorRectangle:
      return RectOf(anchor, anchor);
    case Qt::ImFont:
      return font();
    case Qt::ImMaximumTextLength:
      return e->MaxLength() > 0 ? QVariant(e->MaxLength()) : QVariant();
    case Qt::ImSurroundingText:
      return kel::qt::Shown(s, from, to, e->PasswordChar(), nullptr);
    case Qt::ImCursorPosition:
      return static_cast<int>(units(from, caret));
    case Qt::ImAnchorPosition:
      return static_cast<int>(anchor < from ? 0 : units(from, std::min(anchor, to)));
    case Qt::ImCurrentSelection:
      return secret ? QString()
                    : kel::qt::Shown(s, std::max(std::min(caret, anchor), from), std::min(std::max(caret, anchor), to),
                                     0, nullptr);
    case Qt::ImTextBeforeCursor:
      return kel::qt::Shown(s, from, caret, e->PasswordChar(), nullptr);
    case Qt::ImTextAfterCursor:
      return kel::qt::Shown(s, caret, to, e->PasswordChar(), nullptr);
    default:
      return LinkedText<QWidget>::inputMethodQuery(query);
  }
}

}  // namespace kel::qt
