// Text is UTF-8 held in byte strings: what counts characters counts them as a person sees them,
// bytes that are not UTF-8 are kept, and text makes the round trip from the model to the screen
// and back unchanged on every platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "KELDialogs.h"
#include "host/base/Utf8.h"
#include "host/controls/ComCtrls.h"
#include "host/controls/Memo.h"
#include "host/controls/StdCtrls.h"
#include "host/scripting/ScriptedUser.h"
#include "tests/scripted_run.h"

#ifdef KEL_HAVE_QT
#include "platforms/qt/QtInspect.h"
#include "platforms/qt/QtPlatform.h"
#endif

using namespace kel;

namespace {

// One sample text, with the number of characters Utf8Length must report for it; name labels the
// failures through SCOPED_TRACE.
struct Sample {
  const char* name;
  std::string text;
  // Each byte that does not start or complete a valid UTF-8 sequence counts as one character here,
  // so "\xC0\xAF" counts 2.
  size_t characters;
};

// Texts of every kind: one- to four-byte characters, and bytes that are not UTF-8 (each of
// those counts as a character of its own).
const std::vector<Sample> Samples{
    {"ASCII", "abc", 3},
    {"two, three and four bytes", "p\xC3\xA4\xE2\x82\xAC\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80", 8},
    {"a Latin-1 byte", "caf\xE9", 4},
    {"a lone continuation byte", "a\x80z", 3},
    {"a sequence cut short", "\xE2\x82z", 3},
    {"a sequence cut short at the end", "ab\xE2\x82", 4},
    {"an overlong form", "\xC0\xAF", 2},
    {"an encoded surrogate", "\xED\xA0\x80", 3},
    {"past the last code point", "\xF4\x90\x80\x80", 4},
    {"a lead byte before a character", "\xF0\xE2\x82\xAC", 2},
};

// Guards the checks of the Qt peer; those checks are also compiled only with KEL_HAVE_QT, so on
// other platforms the peer strings stay empty and are never compared.
bool OnQt() { return CurrentPlatform().Name() == "qt"; }

// A window with one edit (showing '*' per character), a tree and a Cancel button.
struct TextForm {
  // Declared first because members are initialised in declaration order: the Place calls below
  // take form.get() as owner and parent, so the form must already exist.
  std::unique_ptr<TForm> form{new TForm(nullptr)};
  // The name given here is the one the scripts use to address the control, as in Type("Edit",
  // ...).
  TEdit* edit = Place(new TEdit(form.get()), form.get(), "Edit", 8, 8, 200, 21);
  TTreeView* tree = Place(new TTreeView(form.get()), form.get(), "Tree", 8, 36, 200, 120);
  TButton* cancel = Place(new TButton(form.get()), form.get(), "Cancel", 8, 164, 75, 25);
  TextForm() {
    form->SetBounds(100, 80, 240, 230);
    // With a password character, DisplayText holds one '*' per character rather than the text;
    // tests that need the real text shown set it back to 0.
    edit->SetPasswordChar('*');
    cancel->SetCaption("Cancel");
    // A Cancel button with mrCancel is what lets the Escape that Run appends end ShowModal.
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
  }
  // Escape is added after the caller's steps, so every script ends the modal run once its steps
  // are done.
  void Run(TScript script) {
    RunScripted(std::move(script.Key("Escape")), [&] { return form->ShowModal(); });
  }
};

}  // namespace

// Each sample is checked twice: its character count, and a walk forward with Utf8CharSize and a
// walk backward with Utf8PreviousChar must stop at the same byte offsets. For "a\x80z" the forward
// walk gives 0, 1, 2, and the backward walk from 3 gives 2, 1, 0, which comes out in ascending
// order because each offset is inserted at the front.
TEST(Utf8Text, CountsCharactersAndFindsTheSameBoundariesBothWays) {
  for (const auto& s : Samples) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(Utf8Length(s.text), s.characters);
    std::vector<size_t> forward, backward;
    // The loop only ends if Utf8CharSize returns at least 1 for every offset, invalid bytes
    // included.
    for (size_t i = 0; i < s.text.size(); i += Utf8CharSize(s.text, i)) forward.push_back(i);
    // The assignment inside the call moves i back to the previous boundary and records it in the
    // same step.
    for (size_t i = s.text.size(); i > 0;) backward.insert(backward.begin(), i = Utf8PreviousChar(s.text, i));
    EXPECT_EQ(forward, backward);
  }
  // Letters are lowered across scripts, while the last two bytes of the input come back unchanged
  // in the expected string.
  EXPECT_EQ(Utf8FoldCase("\xC3\x9C"
                         "BER \xD0\x96 \xCE\xA9 \xC3\x97"),
            "\xC3\xBC"
            "ber \xD0\xB6 \xCF\x89 \xC3\x97");
}

TEST(EditOnPlatform, TypedTextArrivesAsItIsAndEveryCountIsInCharacters) {
  for (const auto& s : Samples) {
    SCOPED_TRACE(s.name);
    // A new form for each sample, so no text, caret or selection carries over from the previous
    // one.
    TextForm f;
    std::string typed, shown, peer, afterBackspace;
    // Starts at -1 so that a Call that never ran fails the caret check instead of passing by
    // chance.
    int caret = -1;
    f.Run(TScript()
              .Type("Edit", s.text)
              .Call([&](TForm&) {
                // Read inside the script, while the form is still shown; the Escape that Run adds
                // closes it afterwards.
                typed = f.edit->Text();
                shown = f.edit->DisplayText();
                caret = f.edit->SelStart();
#ifdef KEL_HAVE_QT
                if (OnQt()) peer = InspectQtPeer(*f.edit).Text;
#endif
              })
              .Key("Backspace")
              .Call([&](TForm&) { afterBackspace = f.edit->Text(); }));
    EXPECT_EQ(typed, s.text);
    EXPECT_EQ(shown, std::string(s.characters, '*'));
    // The caret counts characters, not bytes: for the eight-character sample the caret is 8
    // however many bytes the text holds.
    EXPECT_EQ(caret, static_cast<int>(s.characters));
    if (OnQt()) {
      // The Qt widget is given the masked text, so its text must equal the marks, never the typed
      // bytes.
      EXPECT_EQ(peer, shown);
    }
    // Backspace removes exactly one character as the model counts it: for "ab\xE2\x82" the last
    // byte alone counts as a character, Utf8PreviousChar(text, 4) is 3, and "ab\xE2" remains.
    EXPECT_EQ(afterBackspace, s.text.substr(0, Utf8PreviousChar(s.text, s.text.size())));
  }
}

TEST(EditOnPlatform, CaretKeysAndDeleteStepOverWholeCharacters) {
  TextForm f;
  // No mask, so Text and the shown text are the same characters.
  f.edit->SetPasswordChar(0);
  std::vector<std::string> seen;
  // Records the text and the caret as "text|caret" for the comparison at the end.
  auto note = [&](TForm&) { seen.push_back(f.edit->Text() + "|" + std::to_string(f.edit->SelStart())); };
  f.Run(TScript()
            .Type("Edit",
                  "a\xE2\x82\xAC\xE6\x97\xA5"
                  "b")  // a€日b
            .Key("Left")
            .Key("Left")
            .Type("X")
            .Call(note)
            .Key("Backspace")
            .Key("Delete")
            .Call(note)
            .Key("Home")
            .Key("Right")
            .Key("Delete")
            .Call(note)
            .Key("End")
            .Key("Backspace")
            .Call(note));
  // Traced: caret 4 at the end; Left twice gives 2; X makes "a€X日b" with caret 3; Backspace and
  // Delete remove X and 日 (caret 2); Home and Right give 1 and Delete removes €, leaving "ab|1";
  // End and Backspace leave "a|1".
  EXPECT_EQ(seen, (std::vector<std::string>{"a\xE2\x82\xAC"
                                            "X\xE6\x97\xA5"
                                            "b|3",
                                            "a\xE2\x82\xAC"
                                            "b|2",
                                            "ab|1", "a|1"}));
}

TEST(EditOnPlatform, TypingReplacesTheSelectionAndDeletingRemovesIt) {
  // The edit holds a€日b; the selection is made by the application, then keys act on it.
  struct Case {
    const char* name;
    // The "backwards" case selects from 3 back to 1, that is € and 日, so typing X leaves "aXb"
    // with the caret at 2.
    int start, length;  // length < 0 selects backwards from start
    const char* key;    // a key name, or text to type
    std::string text;
    // The expected SelStart after the key, in characters.
    int caret;
  } cases[] = {
      {"all, then typing", 0, 4, "x", "x", 1},
      {"the middle, then typing", 1, 2, "XY", "aXYb", 3},
      {"backwards, then typing", 3, -2, "X", "aXb", 2},
      {"Backspace", 1, 2, "Backspace", "ab", 1},
      {"Delete", 0, 3, "Delete", "b", 0},
      {"Left goes to the start", 1, 2, "Left",
       "a\xE2\x82\xAC\xE6\x97\xA5"
       "b",
       1},
      {"Right goes to the end", 1, 2, "Right",
       "a\xE2\x82\xAC\xE6\x97\xA5"
       "b",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextForm f;
    f.edit->SetPasswordChar(0);
    std::string shownSelected;
    int selected = -1;
    TScript s;
    s.Type("Edit",
           "a\xE2\x82\xAC\xE6\x97\xA5"
           "b")
        .Call([&](TForm&) {
          // The selection is set by code inside the running form, after the typing, so the key
          // that follows acts on it.
          f.edit->SetSelStart(c.start);
          f.edit->SetSelLength(c.length);
          // Read at once: a backward selection must report its length as a positive number.
          selected = f.edit->SelLength();
#ifdef KEL_HAVE_QT
          if (OnQt()) shownSelected = InspectQtPeer(*f.edit).Selected;
#endif
        });
    const std::string key = c.key;
    // These four names are sent as keys; anything else is typed as text into the focused control.
    if (key == "Backspace" || key == "Delete" || key == "Left" || key == "Right")
      s.Key(key);
    else
      s.Type(key);
    f.Run(std::move(s));
    EXPECT_EQ(selected, std::abs(c.length));
    if (OnQt()) {
      // Qt's selected text must span as many characters as the model's selection, not as many
      // bytes.
      EXPECT_EQ(Utf8Length(shownSelected), static_cast<size_t>(std::abs(c.length))) << "Qt shows the model's selection";
    }
    EXPECT_EQ(f.edit->Text(), c.text);
    EXPECT_EQ(f.edit->SelStart(), c.caret);
    // Whichever key was used, no selection remains: Left and Right collapse it to its start (1) or
    // its end (3).
    EXPECT_EQ(f.edit->SelLength(), 0);
  }
}

TEST(EditOnPlatform, SelectAllAndMaxLength) {
  TextForm f;
  f.edit->SetMaxLength(3);
  std::string shown;
  // The edit is full at three characters, yet typing Z over the whole selection replaces it rather
  // than being refused.
  f.Run(TScript().Type("Edit", "abc").Call([&](TForm&) { f.edit->SelectAll(); }).Type("Z").Call([&](TForm&) {
    EXPECT_EQ(f.edit->Text(), "Z") << "a full edit still takes what replaces its selection";
    f.edit->SelectAll();
#ifdef KEL_HAVE_QT
    if (OnQt()) shown = InspectQtPeer(*f.edit).Selected;
#endif
  }));
  EXPECT_EQ(f.edit->SelStart(), 0);
  // After SelectAll on "Z" the selection is the one character.
  EXPECT_EQ(f.edit->SelLength(), 1);
  if (OnQt()) {
    // The '*' mask from TextForm is still set, so Qt's selected text is the mark, not "Z".
    EXPECT_EQ(shown, "*") << "a password's selection is of its shown characters";
  }
}

TEST(EditOnPlatform, MaxLengthCountsCharacters) {
  TextForm f;
  f.edit->SetMaxLength(3);
  f.Run(TScript().Type("Edit", "\xC3\xA4\xE2\x82\xAC\xE6\x97\xA5zz"));  // ä€日zz
  // The limit is three characters, not bytes: two, three and three bytes make eight bytes that
  // fit, and both z's are refused.
  EXPECT_EQ(f.edit->Text(), "\xC3\xA4\xE2\x82\xAC\xE6\x97\xA5");
}

#ifdef KEL_HAVE_QT
// Each of the form's caption, the button's caption, the edit's text and the tree's node is set to
// the sample and read back from its Qt widget; all four must give the sample unchanged.
TEST(TextOnPlatform, ShownOnScreenAndReadBackUnchanged) {
  if (!OnQt()) GTEST_SKIP() << "the screen is Qt's";
  for (const auto& s : Samples) {
    SCOPED_TRACE(s.name);
    TextForm f;
    f.edit->SetPasswordChar(0);
    f.form->SetCaption(s.text);
    f.cancel->SetCaption(s.text);
    f.edit->SetText(s.text);
    // AddChild with a null parent makes a top-level node.
    f.tree->SetSelected(f.tree->AddChild(nullptr, s.text));
    std::vector<std::string> back;
    f.Run(TScript().Call([&](TForm&) {
      for (TControl* c : std::initializer_list<TControl*>{f.form.get(), f.cancel, f.edit, f.tree})
        back.push_back(InspectQtPeer(*c).Text);
    }));
    EXPECT_EQ(back, std::vector<std::string>(4, s.text));
  }
}
#endif

TEST(EditOnPlatform, AClickInTheTextMovesTheCaretThere) {
  if (!OnQt()) GTEST_SKIP() << "the headless edit has no pixels to click";
  TextForm f;
  f.edit->SetPasswordChar(0);
  f.edit->SetWidth(64);
  const std::string text =
      "ab\xE2\x82\xAC\xE6\x97\xA5"
      "cdefgh";  // ab€日cdefgh
  f.Run(TScript().Type("Edit", text).Click("Edit").Type("X"));
  const std::string after = f.edit->Text();
  const size_t at = after.find('X');
  ASSERT_NE(at, std::string::npos);
  // Removing X must give back the typed text, so the click only moved the caret and changed
  // nothing else.
  EXPECT_EQ(after.substr(0, at) + after.substr(at + 1), text);
  // at is a byte offset; greater than 0 and less than the text's size means the caret was neither
  // at the start nor left at the end.
  EXPECT_GT(at, 0u);
  EXPECT_LT(at, text.size());  // where the click was, not at the end
}

TEST(TreeViewOnPlatform, TypedLettersSelectTheNextNodeThatStartsWithThem) {
  struct Case {
    const char* typed;
    std::string selected;
    // How many times OnChange fired; a letter that leaves the selection where it was adds none, as
    // in "bb".
    int changes;
  } cases[] = {
      {"b", "beta", 1},
      {"\xC3\xBC"
       "b",
       "\xC3\x9C"
       "bersicht",
       1},  // üb: case does not matter
      {"\xC3\x9C"
       "berw",
       "\xC3\x9C"
       "berweisungen",
       2},  // Überw: the prefix narrows
      {"\xC3\x9C\xC3\x9C",
       "\xC3\x9C"
       "berweisungen",
       2},                                              // ÜÜ: the same letter steps on
      {"\xE6\x97\xA5", "\xE6\x97\xA5\xE6\x9C\xAC", 1},  // 日
      {"bb", "beta", 1},                                // one node with b: it stays
      {"q", "", 0},                                     // nothing matches
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TextForm f;
    // No node is selected at first: the "q" case expects an empty selection and no change.
    for (const char* text : {"Alpha", "beta",
                             "\xC3\x9C"
                             "bersicht",
                             "\xC3\x9C"
                             "berweisungen",
                             "\xE6\x97\xA5\xE6\x9C\xAC"})
      f.tree->AddChild(nullptr, text);
    int changes = 0;
    // Counts every change of the selected node that the typed letters cause.
    f.tree->SetOnChange([&](TObject*, TTreeNode*) { ++changes; });
    std::string shown;
    f.Run(TScript().Type("Tree", c.typed).Call([&](TForm&) {
#ifdef KEL_HAVE_QT
      if (OnQt()) shown = InspectQtTree(*f.tree).Selected;
#endif
    }));
    // An empty string stands for no selection.
    EXPECT_EQ(f.tree->Selected() ? f.tree->Selected()->Text() : "", c.selected);
    EXPECT_EQ(changes, c.changes);
    if (OnQt()) {
      EXPECT_EQ(shown, c.selected);
    }
  }
}

TEST(PasswordDialogText, APasswordOfAnyCharactersIsTypedAndShownOneMarkPerCharacter) {
  TKELPasswordDlg dlg(nullptr);
  // Fourteen bytes in six characters; the same text is typed below, so the dialog's check must
  // compare the bytes unchanged.
  dlg.SetPassword("p\xC3\xA4\xE2\x82\xAC\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC");  // pä€ß日本
  dlg.SetPasswordchar('*');
  std::string shown;
  const bool right = RunScripted(TScript()
                                     .Type("p\xC3\xA4\xE2\x82\xAC\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC")
                                     .Call([&](TForm& f) {
                                       // If the active control is not a TEdit, shown stays empty
                                       // and the check on the marks fails.
                                       if (auto* edit = dynamic_cast<TEdit*>(f.ActiveControl()))
                                         shown = edit->DisplayText();
                                     })
                                     .Key("Enter"),
                                 [&] { return dlg.Execute(); });
  // Execute's result after Enter is expected true when the typed text equals the password that was
  // set.
  EXPECT_TRUE(right);
  // Six marks for six characters, not one per byte.
  EXPECT_EQ(shown, "******");
}

// --- Typing cost and secrets --------------------------------------------------------------

TEST(Edit, TypingKeepsOneGrowingBufferInsteadOfACopyPerKey) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  int moves = 0;
  // A change in data() between keys counts as the stored text moving to a new buffer.
  const char* buffer = edit->Text().data();
  for (int i = 0; i < 100000; ++i) {
    edit->TypeChar(static_cast<char>('a' + i % 26));
    if (edit->Text().data() != buffer) ++moves, buffer = edit->Text().data();
  }
  EXPECT_EQ(edit->Text().size(), 100000u);
  // With a buffer that doubles, 100000 bytes take about 17 moves; 40 leaves room for a smaller
  // first capacity.
  EXPECT_LT(moves, 40);  // doubling: about log2(100000) moves, not one per key
}

#if !defined(__SANITIZE_ADDRESS__)
namespace {
// While set, every block the program frees is searched for the marker first.
const char* WatchedSecret = nullptr;
// Set by the sized operator delete once a freed block holds the marker; read only after the edit
// is gone.
bool SecretFreed = false;
}  // namespace

// The unsized form is not searched, since the block's length is not known here.
void operator delete(void* p) noexcept { std::free(p); }
// Searches only blocks at least as long as the marker, and only while WatchedSecret is set.
void operator delete(void* p, std::size_t size) noexcept {
  if (WatchedSecret && p && size >= std::strlen(WatchedSecret) &&
      memmem(p, size, WatchedSecret, std::strlen(WatchedSecret)))
    SecretFreed = true;
  std::free(p);
}

TEST(Edit, ASecretEditLeavesNoCopyOfItsTextInFreedMemory) {
  const std::string secret = "S3cr3t\xE2\x82\xAC";
  {
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->SetPasswordChar('*');
    // Set after the edit exists, so only blocks freed while typing and while tearing the form down
    // are searched.
    WatchedSecret = secret.c_str();
    // Long enough for the buffer to move many times; edited in the middle and at the end.
    for (int i = 0; i < 2000; ++i)
      for (char c : secret) edit->TypeChar(c);
    // Code 8 is the Backspace character, removing the last character typed.
    edit->TypeChar(8);
    // Replacing the whole text frees or reuses the buffer that held the secret.
    edit->SetText(std::string(3, 'x'));
  }
  // Cleared before the check, so blocks that gtest frees while reporting are not searched.
  WatchedSecret = nullptr;
  EXPECT_FALSE(SecretFreed);
}
#endif

#ifdef KEL_HAVE_QT
// The memo's widget is given each change of the model's text as an edit of what it shows: after
// every kind of change, and around line breaks of every kind, it shows the model's text.
TEST(MemoOnPlatform, TheShownTextFollowsEveryChangeOfTheModel) {
  if (!OnQt()) GTEST_SKIP() << "the memo's widget is the Qt peer's";
  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->SetBounds(100, 80, 240, 160);
  auto* memo = new TMemo(form.get());
  memo->SetName("Memo");
  memo->SetParent(form.get());
  memo->SetBounds(8, 8, 220, 120);
  // The widget shows every line break as one: CR LF, LF and a lone CR alike.
  auto plain = [](const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      // The CR of a CR LF is skipped; the LF is copied on the next pass.
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
      // A lone CR becomes LF: "a\rb" gives "a\nb".
      out += s[i] == '\r' ? '\n' : s[i];
    }
    return out;
  };
  // Multi-byte characters are sent one byte at a time, as TypeChar takes a single char.
  auto type = [&](const std::string& text) {
    for (char c : text) memo->TypeChar(c);
  };
  auto select = [&](int start, int length) {
    memo->SetSelStart(start);
    memo->SetSelLength(length);
  };
  // The steps act in order on one memo, each starting from the text the one before it left.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"a text with CR LF and LF", [&] { memo->SetText("one\r\ntwo\nthree"); }},
      {"typed before a CR LF",
       [&] {
         select(3, 0);
         type("!");
       }},
      {"typed between CR and LF",
       [&] {
         // After "!" the text is "one!\r\ntwo\nthree"; position 5 falls between its CR and LF.
         select(5, 0);
         type("Z");
       }},
      {"Backspace after it", [&] { type("\b"); }},
      {"characters of two, three and four bytes at the end",
       [&] {
         // 100 lies past the end of the text; per the step's name the typing goes to the end.
         select(100, 0);
         type("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
       }},
      {"Enter in the middle",
       [&] {
         select(9, 0);
         type("\r");
       }},
      {"a selection across a line break replaced",
       [&] {
         select(2, 6);
         type("-");
       }},
      {"undone", [&] { memo->Undo(); }},
      {"redone", [&] { memo->Redo(); }},
      {"all of it taken away",
       [&] {
         memo->SelectAll();
         type("\b");
       }},
      {"typed into the empty memo", [&] { type("x\ry"); }},
  };
  std::vector<std::string> wrong;
  RunScripted(TScript()
                  .Call([&](TForm&) {
                    // All steps run inside one Call, so a mismatch is recorded and the later steps
                    // still run.
                    for (const auto& [what, step] : steps) {
                      step();
                      // The widget's text is compared after every single step against the model's
                      // text with its line breaks made plain.
                      const std::string shown = InspectQtPeer(*memo).Text;
                      if (shown != plain(memo->Text()))
                        wrong.push_back(std::string(what) + ": shows \"" + shown + "\" for \"" + memo->Text() + "\"");
                    }
                  })
                  .Close(),
              [&] { return form->ShowModal(); });
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  // The CR typed into the empty memo is kept as an LF in the model's text.
  EXPECT_EQ(memo->Text(), "x\ny");
}
#endif
