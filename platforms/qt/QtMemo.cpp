// The peer of the multi-line edit: a plain-text editor widget that shows the model's text and
// sends every key a person types through the model.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>
#include <cstring>
#include <string_view>

#include "host/base/SysUtils.h"
#include "host/base/Utf8.h"
#include "host/controls/Memo.h"
#include "platforms/qt/QtInternal.h"
#include "platforms/qt/QtLinked.h"

namespace kel::qt {

namespace {

class MemoWidget : public LinkedText<QPlainTextEdit> {
 public:
  MemoWidget() {
    // Every change goes through the model: nothing that would bypass it.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setUndoRedoEnabled(false);
  }
};

// Whether byte `c` continues a multi-byte sequence (it never starts a character Qt shows).
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The positions in the document that bytes [from, to) of the text take: a character one (two
// past U+FFFF), a byte that is not UTF-8 one, and a line break one, CR LF as well.
int Units(std::string_view s, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from; i < to; ++n) {
    if (s[i] == '\r' && i + 1 < to && s[i + 1] == '\n') {
      i += 2;
      continue;
    }
    const size_t len = Utf8SequenceLength(s, i);
    n += len == 4 ? 1 : 0;
    i += len ? len : 1;
  }
  return n;
}

// The bytes `a` and `b` share at their start, compared a block at a time.
size_t SameStart(std::string_view a, std::string_view b) {
  const size_t most = std::min(a.size(), b.size());
  constexpr size_t kBlock = 256;
  size_t n = 0;
  while (n + kBlock <= most && std::memcmp(a.data() + n, b.data() + n, kBlock) == 0) n += kBlock;
  while (n < most && a[n] == b[n]) ++n;
  return n;
}

// The bytes they share at their end, no more than `most`.
size_t SameEnd(std::string_view a, std::string_view b, size_t most) {
  constexpr size_t kBlock = 256;
  size_t n = 0;
  while (n + kBlock <= most &&
         std::memcmp(a.data() + a.size() - n - kBlock, b.data() + b.size() - n - kBlock, kBlock) == 0)
    n += kBlock;
  while (n < most && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
  return n;
}

class MemoPeer : public QtPeer {
 public:
  explicit MemoPeer(TMemo& m) : QtPeer(m) { Attach(new MemoWidget); }
  ~MemoPeer() override {
    if (static_cast<TMemo&>(FControl).Secret()) WipeSecret(FShown);
  }
  std::string ShownText() const override { return FromQ(Editor()->toPlainText()); }

 protected:
  QPlainTextEdit* Editor() const { return static_cast<QPlainTextEdit*>(FWidget.data()); }
  void Update(TAspect a) override {
    auto& m = static_cast<TMemo&>(FControl);
    if (a == TAspect::Text) Show(m.Text());
    if (a == TAspect::Style) {
      Editor()->setReadOnly(m.ReadOnly());
      Editor()->setLineWrapMode(m.WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
      const TScrollStyle s = m.ScrollBars();
      Editor()->setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAsNeeded);
      Editor()->setHorizontalScrollBarPolicy(s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                              : Qt::ScrollBarAsNeeded);
    }
  }

 private:
  // The model's text reaches the document as the change it made: what is the same at the start
  // and at the end of the text shown before stays, the middle is replaced, so that a key costs
  // one edit of the document and not a new document of the whole text. The start is compared a
  // block at a time and counted in positions from the end of the last change; the caret goes
  // after what came in, where the model types next.
  void Show(const std::string& text) {
    const std::string_view was = FShown, now = text;
    size_t head = SameStart(was, now);
    if (head == was.size() && head == now.size()) return;
    // The change starts and ends between characters, never inside a CR LF.
    while (head > 0 &&
           ((head < was.size() && Continuation(was[head])) || (head < now.size() && Continuation(now[head]))))
      --head;
    if (head > 0 && now[head - 1] == '\r') --head;
    size_t tail = SameEnd(was, now, std::min(was.size(), now.size()) - head);
    while (tail > 0 && (Continuation(was[was.size() - tail]) || Continuation(now[now.size() - tail]))) --tail;
    if (tail > 0 && now[now.size() - tail] == '\n') --tail;
    if (head < FMark.Byte) FMark = {head, FMark.Units - Units(was, head, FMark.Byte)};
    const int at = FMark.Units + Units(now, FMark.Byte, head);
    QTextCursor cursor(Editor()->document());
    cursor.setPosition(at);
    cursor.setPosition(at + Units(was, head, was.size() - tail), QTextCursor::KeepAnchor);
    const size_t in = now.size() - tail - head;
    const int inUnits = Units(now, head, head + in);
    cursor.insertText(ToQ(now.substr(head, in)));
    FShown.replace(head, was.size() - tail - head, now.substr(head, in));
    FMark = {head + in, at + inUnits};
    QTextCursor caret(Editor()->document());
    caret.setPosition(at + inUnits);
    Editor()->setTextCursor(caret);
  }
  struct Mark {
    size_t Byte = 0;  // a place in the text between changes
    int Units = 0;    // the document's position there
  } FMark;
  std::string FShown;  // the model's text as the document holds it
};

}  // namespace

std::unique_ptr<TControlPeer> CreateMemoPeer(TControl& c) {
  if (auto* m = dynamic_cast<TMemo*>(&c)) return std::make_unique<MemoPeer>(*m);
  return nullptr;
}

}  // namespace kel::qt
