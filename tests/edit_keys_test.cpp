// The keys of every desktop edit (selection with Shift, word-wise Ctrl, the clipboard) and the
// window's own shortcuts, driven through the script language's modifier keys on each platform.
#include <gtest/gtest.h>

#include <memory>

#include "host/controls/Memo.h"
#include "host/controls/Menus.h"
#include "host/controls/RichEdit.h"
#include "host/controls/StdCtrls.h"
#include "host/platform/Platform.h"
#include "host/scripting/ScriptedUser.h"
#include "tests/scripted_run.h"
#include "tests/test_form.h"

using namespace kel;

namespace {

struct EditForm : TestForm {
  TEdit* edit = Add<TEdit>("Edit", 8, 8, 200, 21);
  TEdit* secret = Add<TEdit>("Secret", 8, 36, 200, 21);
  TMemo* memo = Add<TMemo>("Memo", 8, 64, 200, 80);

  EditForm() {
    form->SetCaption("Edits");
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons({biSystemMenu});
    form->SetBounds(100, 80, 320, 200);
    secret->SetPasswordChar('*');
  }
  // Runs `script` and then closes the window with Escape... the window has no cancel button, so
  // it closes through its close box.
  void Run(TScript script) {
    script.Close();
    RunScripted(std::move(script), [&] { return form->ShowModal(); });
  }
};

}  // namespace

TEST(EditKeysOnPlatform, SelectionWordsAndClipboardAsOnEveryDesktop) {
  struct Case {
    const char* keys;  // space-separated keys, then "type" of `typed`
    const char* typed;
    const char* text;       // the edit's text afterwards
    const char* clipboard;  // afterwards (it starts as "clip")
  };
  const Case cases[] = {
      {"Home Shift+End", "x", "x", "clip"},
      {"Ctrl+A", "secret", "secret", "clip"},
      {"Shift+Left Shift+Left", "X", "hello worX", "clip"},
      {"Shift+Home", "", "hello world", "clip"},
      {"Ctrl+Left", "_", "hello _world", "clip"},
      {"Ctrl+Left Ctrl+Left Ctrl+Right", "|", "hello |world", "clip"},
      {"Ctrl+Backspace", "", "hello ", "clip"},
      {"Home Ctrl+Delete", "", "world", "clip"},
      {"Ctrl+Shift+Left Ctrl+X", "", "hello ", "world"},
      {"Ctrl+Shift+Left Ctrl+C End Ctrl+V", "", "hello worldworld", "world"},
      {"Home Shift+Right Shift+Delete End Shift+Insert", "", "ello worldh", "h"},
      {"Ctrl+A Ctrl+Insert Ctrl+V Ctrl+V", "", "hello worldhello world", "hello world"},
      {"Ctrl+Home Ctrl+V", "", "cliphello world", "clip"},  // Ctrl+Home is Home in one line
      {"Left Shift+Right Shift+Right Right", "!", "hello world!", "clip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EditForm f;
    f.edit->SetText("hello world");
    CurrentPlatform().SetClipboardText("clip");
    TScript s;
    std::string keys = c.keys;
    for (size_t at = 0; at < keys.size();) {
      const size_t blank = std::min(keys.find(' ', at), keys.size());
      s.Key(keys.substr(at, blank - at));
      at = blank + 1;
    }
    if (*c.typed) s.Type(c.typed);
    f.Run(std::move(s));
    EXPECT_EQ(f.edit->Text(), c.text);
    EXPECT_EQ(CurrentPlatform().ClipboardText(), c.clipboard);
  }
}

// The caret steps over what a reader takes for one character: a typed letter never lands inside
// a joined emoji, Backspace and Delete take a letter with its marks whole. In every edit that
// the model moves the caret in.
TEST(EditKeysOnPlatform, CaretAndDeletionStepOverWholeGraphemeClusters) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string accented = "e\xCC\x81";  // e and a combining acute
  for (const char* name : {"Edit", "Memo", "Editor"}) {
    SCOPED_TRACE(name);
    EditForm f;
    auto* editor = f.Add<TRichEdit>("Editor", 8, 150, 200, 40);
    const std::string which = name;
    auto text = [&] { return which == "Editor" ? editor->Text() : which == "Memo" ? f.memo->Text() : f.edit->Text(); };
    std::vector<std::string> seen;
    auto note = [&](TForm&) { seen.push_back(text()); };
    TScript s;
    s.Type(name, "ab" + family + "cd" + accented);
    s.Key("Home").Key("Right").Key("Right").Key("Right").Type("Q").Call(note);
    s.Key("Left").Key("Backspace").Call(note);
    s.Key("End").Key("Backspace").Call(note);
    s.Type(family).Key("Shift+Left").Type("!").Call(note);
    s.Key("Home").Type(family).Key("Home").Key("Delete").Key("Right").Key("Shift+Right").Type(accented).Call(note);
    f.Run(std::move(s));
    EXPECT_EQ(seen, (std::vector<std::string>{"ab" + family + "Qcd" + accented, "abQcd" + accented, "abQcd", "abQcd!",
                                              "a" + accented + "Qcd!"}));
  }
}

// Up and Down in the editor keep the column in characters but never stop inside a cluster.
TEST(EditKeysOnPlatform, LineUpAndDownInTheEditorStopBeforeACluster) {
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";
  TestForm f;
  auto* editor = f.Add<TRichEdit>("Editor", 8, 8, 200, 80);
  editor->SetText("abcdef\nx" + family + "yz");
  f.form->SetBounds(100, 80, 240, 140);
  TScript s;
  s.Key("Ctrl+Home").Key("Right").Key("Right").Key("Right").Key("Down").Type("Q");
  s.Close();
  RunScripted(std::move(s), [&] { return f.form->ShowModal(); });
  EXPECT_EQ(editor->Text(), "abcdef\nxQ" + family + "yz");
}

TEST(EditKeysOnPlatform, UndoAndRedoGoStepByStep) {
  struct Case {
    const char* steps;  // space-separated keys; 'text' types text
    const char* text;   // the edit's text afterwards (it starts as "hello world", caret at the end)
  };
  const Case cases[] = {
      {"Ctrl+Z", "hello world"},  // SetText starts a new history
      {"'abc' Ctrl+Z", "hello world"},
      {"'ab' Left 'c' Ctrl+Z", "hello worldab"},  // a caret move ends a run of typing
      {"'ab' Ctrl+Z Ctrl+Shift+Z", "hello worldab"},
      {"'ab' Ctrl+Z Ctrl+Y", "hello worldab"},
      {"Ctrl+A 'x' Ctrl+Z", "hello world"},  // typing over a selection is one step
      {"Ctrl+A 'x' Ctrl+Z Ctrl+Shift+Z", "x"},
      {"Backspace Backspace Ctrl+Z", "hello worl"},
      {"Ctrl+Shift+Left Ctrl+X Ctrl+Z '!'", "hello !"},  // the cut text comes back selected
      {"'ab' Ctrl+V Ctrl+Z", "hello worldab"},           // a paste is its own step
      {"'ab' Ctrl+Z 'c' Ctrl+Shift+Z", "hello worldc"},  // a new change drops what was undone
      {"Home Ctrl+Delete Ctrl+Z Ctrl+Z Ctrl+Z", "hello world"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    EditForm f;
    f.edit->SetText("hello world");
    CurrentPlatform().SetClipboardText("clip");
    TScript s;
    const std::string steps = c.steps;
    for (size_t at = 0; at < steps.size();) {
      const size_t blank = std::min(steps.find(' ', at), steps.size());
      const std::string step = steps.substr(at, blank - at);
      step.front() == '\'' ? s.Type(step.substr(1, step.size() - 2)) : s.Key(step);
      at = blank + 1;
    }
    f.Run(std::move(s));
    EXPECT_EQ(f.edit->Text(), c.text);
  }
}

TEST(EditKeysOnPlatform, APasswordKeepsNoHistoryAndAMemoUndoesItsLines) {
  EditForm f;
  TScript s;
  s.Key("Tab").Type("pw").Key("Ctrl+Z");  // the password edit: nothing kept, nothing undone
  s.Key("Tab").Type("one").Key("Enter").Type("two").Key("Ctrl+Z");
  f.Run(std::move(s));
  EXPECT_EQ(f.secret->Text(), "pw");
  EXPECT_FALSE(f.secret->CanUndo());
  EXPECT_EQ(f.memo->Text(), "one");  // Enter ends a run of typing
}

TEST(EditKeysOnPlatform, APasswordNeverReachesTheClipboardAndShowsNoWords) {
  EditForm f;
  f.secret->SetText("two words");
  CurrentPlatform().SetClipboardText("clip");
  TScript s;
  s.Key("Tab");  // to the password edit
  for (const char* key : {"Ctrl+A", "Ctrl+C", "Ctrl+Insert", "Ctrl+X", "Shift+Delete"}) s.Key(key);
  s.Call([&](TForm&) {
    EXPECT_EQ(f.secret->Text(), "two words");  // cutting does nothing either
    EXPECT_EQ(CurrentPlatform().ClipboardText(), "clip");
  });
  // Word-wise keys go to the ends: the word breaks are not given away.
  s.Key("Ctrl+Left").Type("<").Key("Ctrl+Right").Type(">").Key("Ctrl+Backspace");
  f.Run(std::move(s));
  EXPECT_EQ(f.secret->Text(), "");
  EXPECT_EQ(CurrentPlatform().ClipboardText(), "clip");
}

TEST(EditKeysOnPlatform, AMemoPastesLineBreaksAndAnEditDropsThem) {
  EditForm f;
  CurrentPlatform().SetClipboardText("one\r\ntwo\nthree");
  f.Run(TScript().Key("Ctrl+V").Key("Tab").Key("Tab").Key("Ctrl+V"));
  EXPECT_EQ(f.edit->Text(), "onetwothree");
  EXPECT_EQ(f.memo->Text(), "one\ntwo\nthree");
}

TEST(EditKeysOnPlatform, TheWindowOwnsItsShortcutsAfterTheFocusedControl) {
  EditForm f;
  std::vector<std::string> log;
  f.form->SetShortCut({TKey::F, {ssCtrl}}, [&] { log.push_back("find"); });
  f.form->SetShortCut({TKey::F3, {ssShift}}, [&] { log.push_back("back"); });
  f.form->SetShortCut({TKey::A, {ssCtrl}}, [&] { log.push_back("window's Ctrl+A"); });
  f.edit->SetText("abc");
  TScript s;
  s.Key("Ctrl+F").Key("Shift+F3").Key("F3").Key("Ctrl+Shift+F").Key("Ctrl+A").Type("x");
  f.Run(std::move(s));
  // Ctrl+A selects in the edit that has the focus; keys without a shortcut do nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"find", "back"}));
  EXPECT_EQ(f.edit->Text(), "x");
  f.form->SetShortCut({TKey::F, {ssCtrl}}, nullptr);
  EXPECT_FALSE(f.form->HasShortCut({TKey::F, {ssCtrl}}));
  EXPECT_TRUE(f.form->HasShortCut({TKey::F3, {ssShift}}));
}

// A menu item's shortcut chooses it when the focused control does not take the key, before the
// window's own shortcuts (as the bar on screen does); an item hidden or disabled, or under one
// that is, is not chosen.
TEST(EditKeysOnPlatform, MenuItemsAnswerTheirShortcuts) {
  EditForm f;
  std::vector<std::string> log;
  TMainMenu menu(nullptr);
  auto item = [&](TMenuItem* parent, const char* caption, const char* shortCut) {
    auto* i = new TMenuItem(&menu);
    i->SetCaption(caption);
    i->SetShortCut(shortCut);
    i->SetOnClick([&log, caption](TObject*) { log.push_back(caption); });
    parent->Add(i);
    return i;
  };
  TMenuItem* file = item(menu.Items(), "&File", "");
  item(file, "&Save", "Ctrl+S");
  item(file, "&Hidden", "F7")->SetVisible(false);
  item(file, "&Disabled", "Ctrl+D")->SetEnabled(false);
  TMenuItem* more = item(item(menu.Items(), "&Edit", ""), "&More", "");
  item(more, "&Deep", "Shift+F9");
  item(more, "&All", "Ctrl+A");
  item(item(menu.Items(), "&Off", ""), "&Under a disabled menu", "F8")->ParentItem()->SetEnabled(false);
  f.form->SetMenu(&menu);
  f.form->SetShortCut({TKey::S, {ssCtrl}}, [&] { log.push_back("window's Ctrl+S"); });
  f.edit->SetText("abc");
  f.Run(TScript().Key("Ctrl+S").Key("F7").Key("Ctrl+D").Key("Shift+F9").Key("F8").Key("Ctrl+A").Type("x"));
  EXPECT_EQ(log, (std::vector<std::string>{"&Save", "&Deep"}));
  EXPECT_EQ(f.edit->Text(), "x") << "Ctrl+A stays the focused edit's";
  f.form->SetMenu(nullptr);
}

TEST(EditKeysOnPlatform, AltF4ClosesOnlyAWindowWithACloseBox) {
  EditForm f;
  RunScripted(TScript().Key("Alt+F4"), [&] { return f.form->ShowModal(); });
  EXPECT_EQ(f.form->ModalResult(), mrCancel);
  // Without the system menu there is no close box, and Alt+F4 closes nothing.
  f.form->SetBorderIcons({});
  bool stillOpen = false;
  TScript s;
  s.Key("Alt+F4").Call([&](TForm& form) {
    stillOpen = form.ModalResult() == mrNone;
    form.SetModalResult(mrOk);
  });
  EXPECT_EQ(RunScripted(std::move(s), [&] { return f.form->ShowModal(); }), mrOk);
  EXPECT_TRUE(stillOpen);
}

TEST(ScriptedUser, KeysWithModifiers) {
  const std::pair<const char*, TKeyStroke> good[] = {
      {"Ctrl+Z", {TKey::Z, {ssCtrl}}},
      {"ctrl+shift+z", {TKey::Z, {ssCtrl, ssShift}}},
      {"Shift+Ctrl+Z", {TKey::Z, {ssCtrl, ssShift}}},
      {"Shift+End", {TKey::End, {ssShift}}},
      {"Alt+F4", {TKey::F4, {ssAlt}}},
      {"F12", {TKey::F12, {}}},
      {"Control+PageDown", {TKey::PageDown, {ssCtrl}}},
      {"Enter", {TKey::Enter, {}}},
  };
  for (const auto& [text, stroke] : good) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseKey(text), stroke);
  }
  for (const char* bad : {"A", "Shift+A", "Ctrl+", "Hyper+A", "Ctrl+Ctrl+A", "F13", "Ctrl+Shift"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TScript::Parse(std::string("key ") + bad + "\n"), EScriptError);
  }
}
