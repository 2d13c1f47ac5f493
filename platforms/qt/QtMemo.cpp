// The peer of the multi-line edit: a plain-text editor widget that shows the model's text and
// sends every key a person types through the model.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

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

class MemoPeer : public QtPeer {
 public:
  explicit MemoPeer(TMemo& m) : QtPeer(m) { Attach(new MemoWidget); }
  std::string ShownText() const override { return FromQ(Editor()->toPlainText()); }

 protected:
  QPlainTextEdit* Editor() const { return static_cast<QPlainTextEdit*>(FWidget.data()); }
  void Update(TAspect a) override {
    auto& m = static_cast<TMemo&>(FControl);
    if (a == TAspect::Text) {
      const QString text = ToQ(m.Text());
      if (Editor()->toPlainText() != text) {
        Editor()->setPlainText(text);
        Editor()->moveCursor(QTextCursor::End);  // the model types at the end
      }
    }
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
};

}  // namespace

std::unique_ptr<TControlPeer> CreateMemoPeer(TControl& c) {
  if (auto* m = dynamic_cast<TMemo*>(&c)) return std::make_unique<MemoPeer>(*m);
  return nullptr;
}

}  // namespace kel::qt
