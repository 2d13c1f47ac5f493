// What a screen reader reads of the multi-line editor: the accessible text interface over the
// model's text buffer. Offsets are characters. They are found by counting the buffer from
// checkpoints a block apart, made as far as a question needs and kept until the text changes,
// so reading the caret's line reads the text up to it once, and text by range only its range.
// And of the one-line edit: its text, caret and selection from the model, and changes to the
// text made through the model as typing is; a password is a password field that reads nothing.
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>
#include <cctype>
#include <vector>

#include "host/base/Utf8.h"
#include "host/controls/RichEdit.h"
#include "host/controls/StdCtrls.h"
#include "platforms/qt/QtInternal.h"
#include "platforms/qt/QtLineEdit.h"

namespace kel::qt {

namespace {

constexpr uint64_t kBlock = 1 << 16;
// The most text handed out at once (a reader asking for "all of it" in a huge file).
constexpr uint64_t kMaxText = 1 << 20;

// Byte offsets and character offsets of a buffer, one for the other.
class CharIndex {
 public:
  void Reset() { FMarks.assign(1, {0, 0}); }

  uint64_t CharOf(const TTextBuffer& b, uint64_t byte) {
    byte = std::min(byte, b.Size());
    while (FMarks.back().Byte + kBlock <= byte && Extend(b)) {
    }
    const Mark m = *std::prev(
        std::upper_bound(FMarks.begin(), FMarks.end(), byte, [](uint64_t v, const Mark& k) { return v < k.Byte; }));
    return m.Chars + Utf8Length(b.Text(m.Byte, byte - m.Byte));
  }

  uint64_t ByteOf(const TTextBuffer& b, uint64_t chars) {
    while (FMarks.back().Chars <= chars && Extend(b)) {
    }
    const Mark m = *std::prev(
        std::upper_bound(FMarks.begin(), FMarks.end(), chars, [](uint64_t v, const Mark& k) { return v < k.Chars; }));
    const std::string text = b.Text(m.Byte, std::min(b.Size() - m.Byte, kBlock + 4));
    size_t at = 0;
    for (uint64_t n = m.Chars; n < chars && at < text.size(); ++n) at += Utf8CharSize(text, at);
    return m.Byte + std::min<uint64_t>(at, b.Size() - m.Byte);
  }

 private:
  struct Mark {
    uint64_t Byte, Chars;  // a character boundary and the characters before it
  };
  // One block further; false at the end of the text.
  bool Extend(const TTextBuffer& b) {
    const Mark last = FMarks.back();
    if (last.Byte >= b.Size()) return false;
    // A few bytes more, so that the block's last character is whole.
    const std::string text = b.Text(last.Byte, std::min(b.Size() - last.Byte, kBlock + 4));
    size_t at = 0;
    uint64_t n = 0;
    while (at < text.size() && at < kBlock) at += Utf8CharSize(text, at), ++n;
    FMarks.push_back({last.Byte + at, last.Chars + n});
    return true;
  }
  std::vector<Mark> FMarks{{0, 0}};
};

class EditorAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit EditorAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.multiLine = true;
    s.editable = Editor() && !Editor()->ReadOnly();
    s.readOnly = !s.editable;
    s.selectableText = true;
    return s;
  }
  void TextChanged() { FIndex.Reset(); }

  // Text.
  int characterCount() const override { return Buffer() ? Chars(Buffer()->Size()) : 0; }
  QString text(int startOffset, int endOffset) const override {
    const TTextBuffer* b = Buffer();
    if (!b) return {};
    const uint64_t from = Byte(startOffset), to = endOffset < 0 ? b->Size() : Byte(endOffset);
    return to > from ? ToQ(b->Text(from, std::min(to - from, kMaxText))) : QString();
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    *start = *end = -1;
    const TTextBuffer* b = Buffer();
    if (!b) return {};
    uint64_t from = 0, to = 0;
    Around(Byte(offset), type, from, to);
    *start = Chars(from), *end = Chars(to);
    return ToQ(b->Text(from, std::min(to - from, kMaxText)));
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    int s = 0, e = 0;
    textAtOffset(offset, type, &s, &e);
    if (s > 0) return textAtOffset(s - 1, type, start, end);
    *start = *end = -1;
    return {};
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    int s = 0, e = 0;
    textAtOffset(offset, type, &s, &e);
    if (e > offset && e < characterCount()) return textAtOffset(e, type, start, end);
    *start = *end = -1;
    return {};
  }

  // Caret and selection.
  int cursorPosition() const override { return Editor() ? Chars(Editor()->CaretPos()) : 0; }
  void setCursorPosition(int position) override {
    if (TRichEdit* e = Editor()) Guarded([&] { e->SetCaret(Byte(position), false); });
  }
  int selectionCount() const override { return Editor() && Editor()->SelLength() ? 1 : 0; }
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    TRichEdit* e = Editor();
    if (index != 0 || !e || !e->SelLength()) return;
    *start = Chars(e->SelStart()), *end = Chars(e->SelStart() + e->SelLength());
  }
  void setSelection(int, int start, int end) override {
    if (TRichEdit* e = Editor())
      Guarded([&] {
        e->SetCaret(Byte(start), false);
        e->SetCaret(Byte(end), true);
      });
  }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override {
    if (TRichEdit* e = Editor()) Guarded([&] { e->SetCaret(e->CaretPos(), false); });
  }

  // Geometry and attributes are not offered.
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  TRichEdit* Editor() const {
    auto* link = dynamic_cast<ModelLink*>(widget());
    return link ? dynamic_cast<TRichEdit*>(link->Control) : nullptr;
  }
  const TTextBuffer* Buffer() const { return Editor() ? &Editor()->Buffer() : nullptr; }
  int Chars(uint64_t byte) const {
    return static_cast<int>(std::min<uint64_t>(FIndex.CharOf(*Buffer(), byte), INT32_MAX));
  }
  uint64_t Byte(int chars) const { return FIndex.ByteOf(*Buffer(), static_cast<uint64_t>(std::max(chars, 0))); }

  // The piece of text of the kind asked for around the byte `at`: [from, to).
  void Around(uint64_t at, QAccessible::TextBoundaryType type, uint64_t& from, uint64_t& to) const {
    const TTextBuffer& b = *Buffer();
    const uint64_t line = b.LineOf(at);
    const uint64_t lineStart = b.LineStart(line);
    const uint64_t nextLine = line + 1 < b.LineCount() ? b.LineStart(line + 1) : b.Size();
    switch (type) {
      case QAccessible::CharBoundary: {
        from = at;
        const std::string c = b.Text(at, std::min<uint64_t>(4, b.Size() - at));
        to = at + (c.empty() ? 0 : Utf8CharSize(c, 0));
        return;
      }
      case QAccessible::WordBoundary: {
        // A run of letters and digits, or the single character that is none.
        const std::string text = b.Text(lineStart, std::min(nextLine - lineStart, kMaxText));
        auto word = [&](size_t i) {
          const auto c = static_cast<unsigned char>(text[i]);
          return std::isalnum(c) || c >= 0x80;
        };
        size_t i = std::min<size_t>(at - lineStart, text.size());
        if (i == text.size() || !word(i)) {
          from = lineStart + i, to = std::min(from + 1, nextLine);
          return;
        }
        size_t s = i, e = i;
        while (s > 0 && word(s - 1)) --s;
        while (e < text.size() && word(e)) ++e;
        from = lineStart + s, to = lineStart + e;
        return;
      }
      case QAccessible::NoBoundary:
        from = 0, to = b.Size();
        return;
      default:  // a line; sentences and paragraphs are taken as lines too
        from = lineStart, to = nextLine;
        return;
    }
  }

  mutable CharIndex FIndex;
};

QAccessibleInterface* EditorFactory(const QString&, QObject* object) {
  auto* area = qobject_cast<QAbstractScrollArea*>(object);
  auto* link = dynamic_cast<ModelLink*>(object);
  if (!area || !link || !dynamic_cast<TRichEdit*>(link->Control)) return nullptr;
  return new EditorAccessible(area);
}

// Character offsets of the one-line edit's text, counted from its start (the text is one line
// of what a person typed; only a screen reader asks, and a count runs at memory speed).
class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit LineEditAccessible(LineEdit* w) : QAccessibleWidget(w, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const TEdit* e = Edit();
    s.editable = e && !e->ReadOnly();
    s.readOnly = !s.editable;
    s.passwordEdit = e && e->PasswordChar();
    s.selectableText = !s.passwordEdit;
    return s;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return Readable() ? ToQ(Edit()->Text()) : QString();
    return QAccessibleWidget::text(t);
  }

  // Text: a password reads as nothing, though its length and caret are there.
  int characterCount() const override { return Edit() ? Chars(Edit()->Text().size()) : 0; }
  QString text(int startOffset, int endOffset) const override {
    if (!Readable()) return {};
    const size_t from = Byte(startOffset), to = endOffset < 0 ? Edit()->Text().size() : Byte(endOffset);
    return to > from ? ToQ(std::string_view(Edit()->Text()).substr(from, to - from)) : QString();
  }
  int cursorPosition() const override { return Edit() ? Chars(Edit()->CaretOffset()) : 0; }
  void setCursorPosition(int position) override {
    if (TEdit* e = Edit()) Guarded([&] { e->SetSelStart(position); });
  }
  int selectionCount() const override { return Edit() && Edit()->SelLength() ? 1 : 0; }
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    const TEdit* e = Edit();
    if (index != 0 || !e || !e->SelLength()) return;
    *start = e->SelStart(), *end = e->SelStart() + e->SelLength();
  }
  void setSelection(int, int start, int end) override {
    if (TEdit* e = Edit())
      Guarded([&] {
        e->SetSelStart(start);
        e->SetSelLength(end - start);
      });
  }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override { setCursorPosition(cursorPosition()); }
  QRect characterRect(int offset) const override {
    const TEdit* e = Edit();
    if (!e) return {};
    const size_t at = Byte(offset), next = at < e->Text().size() ? at + Utf8CharSize(e->Text(), at) : at;
    const QRect r = Line()->RectOf(at, next);
    return r.isEmpty() ? QRect() : QRect(Line()->mapToGlobal(r.topLeft()), r.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    if (!Edit()) return -1;
    const QPoint at = Line()->mapFromGlobal(point);
    return Line()->rect().contains(at) ? Chars(Line()->OffsetAt(at.x())) : -1;
  }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

  // Changes go through the model, as typing does: what it refuses (read-only, too long) stays out.
  void deleteText(int startOffset, int endOffset) override { replaceText(startOffset, endOffset, {}); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int startOffset, int endOffset, const QString& text) override {
    TEdit* e = Edit();
    if (!e || e->ReadOnly()) return;
    Guarded([&] {
      e->SetSelStart(startOffset);
      e->SetSelLength(endOffset - startOffset);
      if (text.isEmpty() && e->SelLength()) e->TypeChar(8);  // Backspace takes the selection
      for (char c : FromQ(text)) e->TypeChar(c);
    });
  }

 private:
  LineEdit* Line() const { return static_cast<LineEdit*>(widget()); }
  TEdit* Edit() const { return Line()->Edit(); }
  bool Readable() const { return Edit() && !Edit()->PasswordChar(); }
  int Chars(size_t byte) const {
    const std::string_view s = Edit()->Text();
    return static_cast<int>(std::min<size_t>(Utf8Length(s.substr(0, std::min(byte, s.size()))), INT32_MAX));
  }
  size_t Byte(int chars) const {
    const std::string& s = Edit()->Text();
    size_t at = 0;
    for (int n = 0; n < chars && at < s.size(); ++n) at += Utf8CharSize(s, at);
    return at;
  }
};

QAccessibleInterface* LineEditFactory(const QString&, QObject* object) {
  auto* w = dynamic_cast<LineEdit*>(object);
  return w ? new LineEditAccessible(w) : nullptr;
}

}  // namespace

void InstallEditorAccessible() {
  static const bool installed =
      (QAccessible::installFactory(EditorFactory), QAccessible::installFactory(LineEditFactory), true);
  (void)installed;
}

void LineEditChanged(QWidget* edit) {
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit);
  auto* text = iface ? iface->textInterface() : nullptr;
  if (!text) return;
  // Screen readers follow the caret: they read what it moved to (nothing of a password).
  QAccessibleTextCursorEvent moved(edit, text->cursorPosition());
  QAccessible::updateAccessibility(&moved);
}

void EditorChanged(QWidget* view, bool text) {
  if (!QAccessible::isActive()) return;
  auto* iface = dynamic_cast<EditorAccessible*>(QAccessible::queryAccessibleInterface(view));
  if (!iface) return;
  if (text) iface->TextChanged();
  // Screen readers follow the caret: they read the character, word or line it moved to.
  QAccessibleTextCursorEvent moved(view, iface->cursorPosition());
  QAccessible::updateAccessibility(&moved);
}

}  // namespace kel::qt
