// What the mouse does in edits, memos and the editor: a double-click selects a word, a triple
// click the line (or the whole one-line edit), a selection becomes the primary selection and a
// middle click pastes it where it lands. A password reaches neither.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/controls/Memo.h"
#include "host/controls/RichEdit.h"
#include "host/controls/StdCtrls.h"
#include "host/platform/Platform.h"
#include "host/text/Graphemes.h"
#include "tests/scripted_run.h"
#include "tests/test_form.h"

#ifdef KEL_HAVE_QT
#include "platforms/qt/QtInspect.h"
#endif

using namespace kel;

namespace {

struct MouseForm : TestForm {
  TEdit* edit = Add<TEdit>("Edit", 8, 8, 240, 21);
  TEdit* secret = Add<TEdit>("Secret", 8, 36, 240, 21);
  TMemo* memo = Add<TMemo>("Memo", 8, 64, 240, 60);
  TRichEdit* editor = Add<TRichEdit>("Editor", 8, 130, 240, 80);

  MouseForm() {
    form->SetCaption("Mouse");
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons({biSystemMenu});
    form->SetBounds(100, 80, 270, 250);
    secret->SetPasswordChar('*');
  }
};

}  // namespace

// Words end where Ctrl+Right goes: blanks after a word go with it, marks form words of their
// own, a line break ends a word and an empty line has none.
TEST(EditMouse, ADoubleClickSelectsTheWordTheWordKeysBound) {
  struct Case {
    const char* text;
    size_t at;  // the byte clicked
    const char* word;
  };
  const Case oneLine[] = {
      {"hello, world  foo", 1, "hello"},
      {"hello, world  foo", 5, ", "},
      {"hello, world  foo", 8, "world  "},
      {"hello, world  foo", 12, "world  "},  // on the blanks after it
      {"hello, world  foo", 17, "foo"},
      {"na\xC3\xAFve caf\xC3\xA9", 3, "na\xC3\xAFve "},  // inside a character
      {"", 0, ""},
  };
  for (const Case& c : oneLine) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.at));
    MouseForm f;
    f.edit->SetText(c.text);
    f.edit->SelectWordAt(c.at);
    EXPECT_EQ(f.edit->SelText(), c.word);
    f.editor->SetText(c.text);
    f.editor->SelectWordAt(c.at);
    EXPECT_EQ(f.editor->SelText(), c.word);
  }
  const Case lines[] = {
      {"foo\nbar", 3, "foo"},                            // on the line break: the word before it
      {"foo\nbar", 4, "bar"},   {"foo\n\nbar", 4, ""},   // an empty line
      {"foo\r\nbar", 3, "foo"}, {"foo\nbar", 7, "bar"},  // past the end
  };
  for (const Case& c : lines) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.at));
    MouseForm f;
    f.editor->SetText(c.text);
    f.editor->SelectWordAt(c.at);
    EXPECT_EQ(f.editor->SelText(), c.word);
  }
  // A password shows no words: a double-click takes all of it.
  MouseForm f;
  f.secret->SetText("two words");
  f.secret->SelectWordAt(1);
  EXPECT_EQ(f.secret->SelLength(), 9);
}

TEST(EditMouse, ATripleClickSelectsTheLineWithItsBreak) {
  MouseForm f;
  f.editor->SetText("one\r\ntwo\nthree");
  const std::pair<uint64_t, const char*> cases[] = {{0, "one\r\n"}, {4, "one\r\n"}, {5, "two\n"}, {14, "three"}};
  for (const auto& [at, line] : cases) {
    f.editor->SelectLineAt(at);
    EXPECT_EQ(f.editor->SelText(), line) << at;
  }
}

TEST(EditMouse, TheSelectionIsOfferedAndAMiddleClickPastesItAtThePoint) {
  MouseForm f;
  f.edit->SetText("hello world");
  f.edit->SelectWordAt(7);
  f.edit->SelectionToPrimary();
  EXPECT_EQ(CurrentPlatform().PrimarySelectionText(), "world");
  // Nothing selected offers nothing: the last selection stays.
  f.edit->SetSelStart(0);
  f.edit->SelectionToPrimary();
  EXPECT_EQ(CurrentPlatform().PrimarySelectionText(), "world");

  // A password is never offered, nor copied, however it is selected.
  CurrentPlatform().SetClipboardText("clip");
  f.secret->SetText("hunter2");
  f.secret->SelectAll();
  f.secret->SelectionToPrimary();
  f.secret->CopyToClipboard();
  f.secret->CutToClipboard();
  EXPECT_EQ(CurrentPlatform().PrimarySelectionText(), "world");
  EXPECT_EQ(CurrentPlatform().ClipboardText(), "clip");
  EXPECT_EQ(f.secret->Text(), "hunter2");
  // An edit with no mask but marked secret is a secret too.
  f.edit->SetSecret(true);
  f.edit->SelectAll();
  f.edit->SelectionToPrimary();
  EXPECT_EQ(CurrentPlatform().PrimarySelectionText(), "world");
  f.edit->SetSecret(false);

  // The middle click pastes at the point, not over the selection; a one-line edit drops line
  // breaks, a memo keeps them, the editor takes the text as it is; read-only takes nothing.
  CurrentPlatform().SetPrimarySelectionText("big\nred ");
  f.edit->SetText("hello world");
  f.edit->SelectAll();
  f.edit->PastePrimaryAt(6);
  EXPECT_EQ(f.edit->Text(), "hello bigred world");
  EXPECT_EQ(f.edit->CaretOffset(), 13u);
  f.memo->SetText("ab");
  f.memo->PastePrimaryAt(1);
  EXPECT_EQ(f.memo->Text(), "abig\nred b");
  f.editor->SetText("ab");
  f.editor->PastePrimaryAt(1);
  EXPECT_EQ(f.editor->Text(), "abig\nred b");
  f.editor->SetReadOnly(true);
  f.editor->PastePrimaryAt(0);
  f.edit->SetReadOnly(true);
  f.edit->PastePrimaryAt(0);
  EXPECT_EQ(f.editor->Text(), "abig\nred b");
  EXPECT_EQ(f.edit->Text(), "hello bigred world");
  // Undo takes the paste back in one step.
  f.memo->Undo();
  EXPECT_EQ(f.memo->Text(), "ab");
}

#ifdef KEL_HAVE_QT
// Real mouse events on the peers' widgets reach the model.
TEST(EditMouseOnPlatform, ClicksOfThePeersSelectAndPasteThroughTheModel) {
  if (CurrentPlatform().Name() != "qt") GTEST_SKIP() << "mouse clicks come through the Qt peers";
  MouseForm f;
  f.edit->SetText("wwwwwwwwwwwwwwwwwwww tail");
  f.secret->SetText("wwwwwwwwww wwwwwwwwww");
  f.editor->SetText("wwwwwwwwwwwwwwwwwwww beta\nsecond line\n");
  std::string afterDouble, afterTriple, primaryAfterEditor, editorWord, editorLine, secretSel, primaryAfterSecret;
  size_t secretLength = 0;
  RunScripted(TScript()
                  .Call([&](TForm&) {
                    ASSERT_TRUE(ClickQtPeer(*f.edit, 8, 10, 2));
                    afterDouble = f.edit->SelText();
                    ClickQtPeer(*f.edit, 8, 10, 3);
                    afterTriple = f.edit->SelText();
                    ClickQtPeer(*f.editor, 10, 6, 2);
                    editorWord = f.editor->SelText();
                    ClickQtPeer(*f.editor, 10, 6, 3);
                    editorLine = f.editor->SelText();
                    primaryAfterEditor = CurrentPlatform().PrimarySelectionText();
                    // A password selected by the mouse offers nothing.
                    CurrentPlatform().SetPrimarySelectionText("keep");
                    ClickQtPeer(*f.secret, 8, 10, 2);
                    secretLength = static_cast<size_t>(f.secret->SelLength());
                    primaryAfterSecret = CurrentPlatform().PrimarySelectionText();
                    // A middle click pastes at the point (the start of the editor's first line).
                    CurrentPlatform().SetPrimarySelectionText("P");
                    ClickQtPeer(*f.editor, 4, 6, 1, true);
                    ClickQtPeer(*f.edit, 2, 10, 1, true);
                  })
                  .Close(),
              [&] { return f.form->ShowModal(); });
  EXPECT_EQ(afterDouble, "wwwwwwwwwwwwwwwwwwww ");
  EXPECT_EQ(afterTriple, "wwwwwwwwwwwwwwwwwwww tail");
  EXPECT_EQ(editorWord, "wwwwwwwwwwwwwwwwwwww ");
  EXPECT_EQ(editorLine, "wwwwwwwwwwwwwwwwwwww beta\n");
  EXPECT_EQ(primaryAfterEditor, "wwwwwwwwwwwwwwwwwwww beta\n");
  EXPECT_EQ(secretLength, 21u);
  EXPECT_EQ(primaryAfterSecret, "keep");
  EXPECT_EQ(f.editor->Text(), "Pwwwwwwwwwwwwwwwwwwww beta\nsecond line\n");
  EXPECT_EQ(f.edit->Text(), "Pwwwwwwwwwwwwwwwwwwww tail");
}

// The editor's line is laid out as a whole: on a line of emoji, combining marks, a tab and
// Arabic, every click lands between clusters (never inside the family emoji or between a letter
// and its mark), each cluster of the left-to-right start can be reached, and the selection of
// the whole line ends where the text ends, not beyond it (the caret is placed the same way).
TEST(EditMouseOnPlatform, TheEditorsClicksAndCaretFollowTheGlyphsOnAnyLine) {
  if (CurrentPlatform().Name() != "qt") GTEST_SKIP() << "the layout is the Qt peer's";
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string marks = "e\xCC\x81o\xCC\x88\xCC\x81";
  const std::string arabic = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";  // four letters
  const std::string prefix = "ab" + family + "cd" + marks;
  const std::string line = prefix + "\t" + arabic + " z";
  std::set<uint64_t> boundaries{0};
  for (size_t at = 0; at < line.size();) boundaries.insert(at = NextGraphemeBoundary(line, at));
  MouseForm f;
  f.editor->SetText(line + "\nsecond");
  std::set<uint64_t> landed;
  TQtPixels selected, plain;
  RunScripted(TScript()
                  .Call([&](TForm&) {
                    for (int x = 0; x < 240; ++x) {
                      ASSERT_TRUE(ClickQtPeer(*f.editor, x, 8, 1));
                      landed.insert(f.editor->CaretPos());
                    }
                    f.editor->SetHideSelection(false);
                    f.editor->SetSelStart(0);
                    f.editor->SetSelLength(line.size());
                    selected = GrabQtPeer(*f.editor);
                    f.editor->SetSelLength(0);
                    plain = GrabQtPeer(*f.editor);
                  })
                  .Close(),
              [&] { return f.form->ShowModal(); });
  for (uint64_t at : landed) EXPECT_TRUE(boundaries.count(at)) << "a click landed inside a cluster at byte " << at;
  for (uint64_t at : boundaries) {
    if (at <= prefix.size()) {
      EXPECT_TRUE(landed.count(at)) << "no click reaches byte " << at;
    }
  }
  EXPECT_TRUE(landed.count(line.size()));
  // The highlight is what differs between the two pictures; the text's ink is in both.
  ASSERT_EQ(selected.Width, plain.Width);
  const uint32_t base = plain.At(plain.Width - 8, plain.Height - 8);
  int highlightRight = -1, inkRight = -1;
  for (int y = 4; y < 16; ++y)
    for (int x = 0; x < plain.Width - 4; ++x) {
      if (selected.At(x, y) != plain.At(x, y)) highlightRight = std::max(highlightRight, x);
      if (plain.At(x, y) != base) inkRight = std::max(inkRight, x);
    }
  ASSERT_GT(highlightRight, 0);
  EXPECT_NEAR(highlightRight, inkRight, 3) << "the selection of the line ends away from the text's end";
}
#endif

#ifdef KEL_HAVE_QT
// A long text shows around the caret: its end after it was put in, its start after Home, again
// its end after End; a click lands on the character drawn under it, in a password as well.
TEST(EditMouseOnPlatform, ALongTextShowsAroundTheCaretAndAClickLandsWhereItIsDrawn) {
  if (CurrentPlatform().Name() != "qt") GTEST_SKIP() << "the edit's drawing is the Qt peer's";
  MouseForm f;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "0123456789";
  f.edit->SetText(text);
  f.secret->SetText(text);
  // The field is 240 pixels wide: a few dozen digits show.
  const size_t shown = 60;
  std::vector<std::pair<const char*, size_t>> caretAfterClick;
  auto clickAt = [&](const char* what, TEdit* edit, int x) {
    ClickQtPeer(*edit, x, 10, 1);
    caretAfterClick.emplace_back(what, edit->CaretOffset());
  };
  RunScripted(TScript()
                  .Call([&](TForm&) {
                    clickAt("end, left side", f.edit, 4);
                    clickAt("end, right side", f.edit, 236);
                    clickAt("password end, left side", f.secret, 4);
                  })
                  .Key("Home")
                  .Call([&](TForm&) { clickAt("password start, right side", f.secret, 236); })
                  .Call([&](TForm&) { f.edit->SetSelStart(0); })
                  .Call([&](TForm&) { clickAt("start, right side", f.edit, 236); })
                  .Key("End")
                  .Call([&](TForm&) { clickAt("end again, left side", f.edit, 4); })
                  .Close(),
              [&] { return f.form->ShowModal(); });
  ASSERT_EQ(caretAfterClick.size(), 6u);
  for (const auto& [what, caret] : caretAfterClick) {
    SCOPED_TRACE(what);
    const bool atEnd = std::string(what).find("end") != std::string::npos;
    if (atEnd) {
      EXPECT_GT(caret, text.size() - shown);
    } else {
      EXPECT_LT(caret, shown);
      EXPECT_GT(caret, 5u);  // the right side of the field, not its start
    }
  }
  EXPECT_LT(caretAfterClick[0].second, caretAfterClick[1].second);
}

// A styled font falls back to styled faces only, and those often lack a script that the upright
// face has: such characters are drawn upright, not as boxes. Arabic in an italic monospace font
// then looks as it does in the upright one.
TEST(EditMouseOnPlatform, TheEditorDrawsWhatNoItalicFaceHasUpright) {
  if (CurrentPlatform().Name() != "qt") GTEST_SKIP() << "the fonts are the Qt peer's";
  TestForm f;
  f.form->SetBounds(100, 80, 300, 140);
  TQtPixels pictures[2];
  for (int i = 0; i < 2; ++i) {
    auto* editor = f.Add<TRichEdit>(i ? "Italic" : "Upright", 8, 8 + 60 * i, 260, 50);
    editor->Font()->SetName("DejaVu Sans Mono");
    editor->Font()->SetSize(12);
    if (i) editor->Font()->SetStyle({fsItalic});
    editor->SetText(
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85");
  }
  RunScripted(TScript()
                  .Call([&](TForm&) {
                    pictures[0] = GrabQtPeer(*static_cast<TControl*>(f.form->FindComponent("Upright")));
                    pictures[1] = GrabQtPeer(*static_cast<TControl*>(f.form->FindComponent("Italic")));
                  })
                  .Close(),
              [&] { return f.form->ShowModal(); });
  ASSERT_EQ(pictures[0].Width, pictures[1].Width);
  int ink = 0, differ = 0;
  const uint32_t base = pictures[0].At(pictures[0].Width - 8, pictures[0].Height - 8);
  for (int y = 2; y < pictures[0].Height - 2; ++y)
    for (int x = 2; x < pictures[0].Width - 2; ++x) {
      ink += pictures[0].At(x, y) != base;
      differ += pictures[0].At(x, y) != pictures[1].At(x, y);
    }
  EXPECT_GT(ink, 50);
  EXPECT_EQ(differ, 0) << "the italic line draws its Arabic otherwise than the upright one";
}
#endif
