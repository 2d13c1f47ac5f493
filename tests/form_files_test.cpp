// Form files: writing only what differs from the declared defaults, reading back through the
// setters, references resolved after loading, and clear errors with line and column.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KELDialogs.h"
#include "host/formfiles/FormFiles.h"
#include "host/objects/PropertyText.h"
#include "host/objects/Strings.h"
#include "tests/probe_components.h"

namespace kel {

// A dialog whose constructor replaces one window property, as real dialogs do.
class TNarrowProbe : public TKELAdvDialogComponent {
  KEL_CLASS(TNarrowProbe)
 public:
  // Setting the width here makes a fresh instance differ from the declared default of 500, so
  // AValueSetByADescendantsConstructorIsWritten expects a FormWidth line both for 320 and for 500.
  explicit TNarrowProbe(TComponent* AOwner) : TKELAdvDialogComponent(AOwner) { SetFormWidth(320); }
};
KEL_DEFINE_CLASS(TNarrowProbe, TKELAdvDialogComponent)

class TPlainAdvProbe : public TKELAdvDialogComponent {
  KEL_CLASS(TPlainAdvProbe)
 public:
  using TKELAdvDialogComponent::TKELAdvDialogComponent;
};
KEL_DEFINE_CLASS(TPlainAdvProbe, TKELAdvDialogComponent)

}  // namespace kel

using namespace kel;

namespace {

class FormFiles : public ::testing::Test {
 protected:
  // The texts read in these tests name these classes, so each must be registered before any read.
  void SetUp() override {
    RegisterClass(TComponent::StaticClass());
    RegisterClass(TEveryKind::StaticClass());
    RegisterClass(TNarrowProbe::StaticClass());
    RegisterClass(TPlainAdvProbe::StaticClass());
    RegisterClass(TKELDialogComponent::StaticClass());
  }
  // Runs after every test: every TEveryKind a test made, directly, by reading, or during a failed
  // read, must be destroyed by then, so a leak anywhere fails here.
  void TearDown() override { EXPECT_EQ(TEveryKind::Alive, 0); }
};

// The unique_ptr frees the returned root at scope end; callers that pass an owner declare it
// earlier, so the root is destroyed before its owner.
std::unique_ptr<TComponent> Read(const std::string& text, TComponent* owner = nullptr) {
  return std::unique_ptr<TComponent>(ReadComponent(text, owner));
}

// Sets every property kind to a value that differs from its default, several at the edge of their
// range, so one round trip covers each kind of writer and reader.
void FillEveryKind(TEveryKind& c) {
  c.SetName("Every1");
  c.SetTag(-3);
  // Spells the lowest 32-bit int without the literal 2147483648, which does not fit in int.
  c.SetCount(-2147483647 - 1);
  // Plain has no declared default, so even 0 must appear in the written text.
  c.SetPlain(0);
  c.SetSmall(255);
  c.SetShort(-32768);
  c.SetLetter('\'');
  c.SetFlag(true);
  c.SetMood(pmAngry);
  c.SetStyles({fsBold, fsStrikeOut});
  c.SetRatio(0.1);
  // Building a std::string keeps the embedded NUL, which would end a plain string literal. The
  // lone 0xE9 byte is not valid UTF-8, so it is written as #233.
  c.SetText(std::string("It's here\r\nnext \xE9 line\t") + '\0' + "end");
  c.SetShade(clRed);
  c.Fonts()->SetSize(10);
  c.Fonts()->SetStyle({fsBold, fsItalic});
  c.Fonts()->SetColor(static_cast<TColor>(0x123456));
  c.Tips()->Add("first tip");
  // An empty item checks that empty strings keep their place in a list.
  c.Tips()->Add("");
  c.Tips()->Add("it's #2\n");
  c.Glyph()->SetSize(3, 2);
  c.Glyph()->SetPixel(1, 1, 0xABCDEF);
  c.Icon()->SetSize(1, 1);
  c.Icon()->SetPixel(0, 0, 0x010203);
  // A 2x2 icon with one red pixel at (1, 0); the copy is later checked for the TIcon class and
  // that pixel.
  TIcon shown;
  shown.SetSize(2, 2);
  shown.SetPixel(1, 0, 0xFF0000);
  c.Picture()->SetGraphic(&shown);
  c.Parts()->SetDepth(3);
  c.Parts()->Font()->SetName("Mono");
  c.Parts()->Lines()->Add("deep");
}

}  // namespace

TEST_F(FormFiles, RoundTripsEveryPropertyKind) {
  TComponent owner(nullptr);
  auto* buddy = new TComponent(&owner);
  buddy->SetName("Buddy1");
  auto* c = new TEveryKind(&owner);
  FillEveryKind(*c);
  c->SetBuddy(buddy);
  c->SetOnPing([](TObject*) {});
  auto* child = new TEveryKind(c);
  child->SetName("Child1");
  // The child is owned by c, and its reference points back at its own owner, the root being
  // written.
  child->SetBuddy(c);  // a reference to the root itself

  const std::string text = WriteComponent(*c);
  // Setting KEL_SHOW_FORM in the environment prints the written text for inspection by hand.
  if (getenv("KEL_SHOW_FORM")) std::cout << text;
  SCOPED_TRACE(text);
  EXPECT_EQ(text.find("OnPing"), std::string::npos);
  // Properties of nested objects are written as dotted paths on the owner's lines, indented two
  // spaces.
  EXPECT_NE(text.find("  Fonts.Size = 10\n"), std::string::npos);
  EXPECT_NE(text.find("  Fonts.Style = [fsBold, fsItalic]\n"), std::string::npos);
  EXPECT_NE(text.find("  Styles = [fsBold, fsStrikeOut]\n"), std::string::npos);
  EXPECT_NE(text.find("  Letter = ''''\n"), std::string::npos);
  // Traced: the apostrophe is doubled, CR LF become #13#10, the 0xE9 byte #233, the tab #9 and the
  // NUL #0. Each code closes the quoted run before it.
  EXPECT_NE(text.find("  Text = 'It''s here'#13#10'next '#233' line'#9#0'end'\n"), std::string::npos);
  EXPECT_NE(text.find("  Tips.Strings = (\n    'first tip'\n    ''\n    'it''s #2'#10)\n"), std::string::npos);
  EXPECT_NE(text.find("  Shade = clRed\n"), std::string::npos);
  // A colour with no name is written as $ and eight hex digits.
  EXPECT_NE(text.find("  Fonts.Color = $00123456\n"), std::string::npos);
  EXPECT_NE(text.find("  Ratio = 0.1\n"), std::string::npos);
  EXPECT_NE(text.find("  Plain = 0\n"), std::string::npos);  // no declared default: always written
  EXPECT_NE(text.find("  Buddy = Buddy1\n"), std::string::npos);
  EXPECT_NE(text.find("  Parts.Font.Name = 'Mono'\n"), std::string::npos);
  EXPECT_NE(text.find("  Parts.Lines.Strings = (\n"), std::string::npos);
  // A child component is written as its own indented object block, with its properties one level
  // deeper.
  EXPECT_NE(text.find("  object Child1: TEveryKind\n    Plain = 0\n"), std::string::npos);
  // The child's reference to the root is written by the root's name.
  EXPECT_NE(text.find("    Buddy = Every1\n"), std::string::npos);

  // Read it back beside the original (the names must differ in one owner, so use another).
  TComponent owner2(nullptr);
  // Same name as the first buddy, so the written reference Buddy1 can resolve inside owner2.
  auto* buddy2 = new TComponent(&owner2);
  buddy2->SetName("Buddy1");
  auto* copy = static_cast<TEveryKind*>(ReadComponent(text, &owner2));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Owner(), &owner2);
  EXPECT_EQ(copy->Name(), "Every1");
  EXPECT_EQ(copy->Tag(), -3);
  EXPECT_EQ(copy->Count(), c->Count());
  EXPECT_EQ(copy->Small(), 255);
  EXPECT_EQ(copy->Short(), -32768);
  EXPECT_EQ(copy->Letter(), '\'');
  EXPECT_TRUE(copy->Flag());
  EXPECT_EQ(copy->Mood(), pmAngry);
  EXPECT_EQ(copy->Styles(), (TFontStyles{fsBold, fsStrikeOut}));
  // Exact equality holds only if the written 0.1 parses back to the very same double.
  EXPECT_EQ(copy->Ratio(), 0.1);
  EXPECT_EQ(copy->Text(), c->Text());
  EXPECT_EQ(copy->Shade(), clRed);
  EXPECT_TRUE(*copy->Fonts() == *c->Fonts());
  EXPECT_EQ(copy->Tips()->Items(), c->Tips()->Items());
  EXPECT_EQ(copy->Glyph()->Pixels(), c->Glyph()->Pixels());
  EXPECT_EQ(copy->Glyph()->Width(), 3);
  EXPECT_EQ(copy->Icon()->Pixels(), c->Icon()->Pixels());
  ASSERT_NE(copy->Picture()->Graphic(), nullptr);
  EXPECT_EQ(copy->Picture()->Graphic()->ClassName(), "TIcon");  // the graphic's kind survives
  EXPECT_EQ(copy->Picture()->Graphic()->Pixel(1, 0), 0xFF0000u);
  EXPECT_EQ(copy->Parts()->Depth(), 3);
  EXPECT_EQ(copy->Parts()->Font()->Name(), "Mono");
  EXPECT_EQ(copy->Parts()->Lines()->Items(), std::vector<std::string>{"deep"});
  // The reference is resolved among the components of owner2, not the first owner.
  EXPECT_EQ(copy->Buddy(), buddy2);  // a sibling in the root's owner
  // Events are neither written nor read, so the copy has no handler.
  EXPECT_FALSE(copy->OnPing());
  ASSERT_EQ(copy->ComponentCount(), 1);
  auto* child2 = static_cast<TEveryKind*>(copy->Components(0));
  EXPECT_EQ(child2->Name(), "Child1");
  // The written name Every1 resolves to the newly read root, not the original.
  EXPECT_EQ(child2->Buddy(), copy);
  EXPECT_FALSE(copy->Loading());
  EXPECT_FALSE(child2->Loading());

  // Written again, the copy gives the same text.
  EXPECT_EQ(WriteComponent(*copy), text);
}

// Text stays readable in an editor and a diff; only what an editor cannot show is a #code, and
// files written with codes for every byte from 127 up still read the same.
TEST_F(FormFiles, TextIsWrittenReadableAndOldCodesStillRead) {
  struct Case {
    std::string value, written;
  } const cases[] = {
      {"Grüße 日本", "'Grüße 日本'"},
      {"emoji \xF0\x9F\x98\x80 ok", "'emoji \xF0\x9F\x98\x80 ok'"},
      {"tab\there\r\n", "'tab'#9'here'#13#10"},
      {"del\x7f nbsp\xC2\xA0 c1\xC2\x85", "'del'#127' nbsp\xC2\xA0 c1'#194#133"},  // C1 controls are codes
      {"cut \xC3( \xF0\x9F\x98", "'cut '#195'( '#240#159#152"},                    // not UTF-8: a code a byte
      {"overlong \xC0\xAF surrogate \xED\xA0\x80", "'overlong '#192#175' surrogate '#237#160#128"},
      {"It's", "'It''s'"},
  };
  // For each case, the exact written form is checked, then reading and rewriting must give the
  // same value and byte-identical text. So the choice between a literal and a #code depends only
  // on the bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    TEveryKind written(nullptr);
    written.SetText(c.value);
    const std::string text = WriteComponent(written);
    EXPECT_NE(text.find("  Text = " + c.written + "\n"), std::string::npos) << text;
    auto copy = Read(text);
    EXPECT_EQ(static_cast<TEveryKind&>(*copy).Text(), c.value);
    EXPECT_EQ(WriteComponent(*copy), text);
  }
  auto old = Read("object TEveryKind\n  Text = 'Gr'#195#188#195#159'e '#230#151#165#230#156#172\nend\n");
  EXPECT_EQ(static_cast<TEveryKind&>(*old).Text(), "Grüße 日本");
  EXPECT_NE(WriteComponent(*old).find("  Text = 'Grüße 日本'\n"), std::string::npos);
}

TEST_F(FormFiles, DefaultsAreNotWritten) {
  TEveryKind c(nullptr);
  // Only Plain and the two font names appear for a fresh object; every other property is left out.
  EXPECT_EQ(WriteComponent(c),
            "object TEveryKind\n  Plain = 0\n  Fonts.Name = 'Sans Serif'\n  Parts.Font.Name = 'Sans Serif'\nend\n");
}

TEST_F(FormFiles, FloatsRoundTrip) {
  // The values include the smallest subnormal, exponents near the limits, a third with a long
  // decimal form and both infinities. Each must read back exactly equal.
  for (double v : {0.1, -1.5e-300, 1e300, 123456789.125, 1.0 / 3, 5e-324, -2.0, HUGE_VAL, -HUGE_VAL}) {
    TEveryKind c(nullptr);
    c.SetRatio(v);
    std::unique_ptr<TComponent> copy(ReadComponent(WriteComponent(c), nullptr));
    EXPECT_EQ(static_cast<TEveryKind&>(*copy).Ratio(), v) << WriteComponent(c);
  }
  TEveryKind c(nullptr);
  // NaN never compares equal to itself, so it is checked with isnan instead of EXPECT_EQ.
  c.SetRatio(std::nan(""));
  std::unique_ptr<TComponent> copy(ReadComponent(WriteComponent(c), nullptr));
  EXPECT_TRUE(std::isnan(static_cast<TEveryKind&>(*copy).Ratio()));
}

TEST_F(FormFiles, ReadsThroughSettersWhileLoadingAndCallsLoadedAfterReferences) {
  TComponent owner(nullptr);
  // Buddy names Late, a component that is declared further down in the same block.
  auto c = Read(
      "object Probe1: TEveryKind\n"
      "  Count = 3\n"
      "  Buddy = Late\n"
      "  Text = 'x'\n"
      "  object Late: TComponent\n"
      "  end\n"
      "end\n",
      &owner);
  auto& probe = static_cast<TEveryKind&>(*c);
  // Count and Text are set in file order as they are read. Buddy is set only after the whole
  // block, Late included, has been read, while the probe still reports loading, and Loaded runs
  // last.
  EXPECT_EQ(probe.Calls, (std::vector<std::string>{"Count", "Text", "Buddy:loading", "Loaded:Late!"}));
  EXPECT_EQ(probe.Buddy(), probe.FindComponent("Late"));
  EXPECT_FALSE(probe.Loading());
}

TEST_F(FormFiles, WholeListsAndGraphicsGoThroughTheHoldersSetter) {
  // A whole list and an empty binary block each go to the holder's setter in one call.
  auto c = Read("object TEveryKind\n  Tips.Strings = ('a' 'b')\n  Glyph.Data = {}\nend\n");
  auto& probe = static_cast<TEveryKind&>(*c);
  EXPECT_EQ(probe.Calls, (std::vector<std::string>{"Tips", "Glyph", "Loaded:-!"}));
  EXPECT_EQ(probe.Tips()->Items(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FormFiles, StringsMayBeJoinedAcrossLines) {
  // Traced: 'abc' + 'def' + #33 ('!') + #$41 (hex 41 = 65, 'A') gives abcdef!A. A '+' at a line
  // end continues the value on the next line.
  auto c = Read("object TEveryKind\n  Text = 'abc' +\n    'def'#33 + #$41\nend\n");
  EXPECT_EQ(static_cast<TEveryKind&>(*c).Text(), "abcdef!A");
}

TEST_F(FormFiles, ReadComponentIntoSetsAnExistingComponent) {
  TEveryKind c(nullptr);
  // The text's class is a base of the target's class here; the name and Count in the text are set
  // on the existing object.
  ReadComponentInto("object Named: TComponent\n  Count = 12\nend\n", c);
  EXPECT_EQ(c.Count(), 12);
  EXPECT_EQ(c.Name(), "Named");
  // Naming a class other than the target's own or a base of it throws EFormFileError.
  EXPECT_THROW(ReadComponentInto("object TKELShellAbout\nend\n", c), EFormFileError);
}

TEST_F(FormFiles, FailedReadIntoFreesTheChildrenItCreated) {
  TEveryKind c(nullptr);
  // The child Kid is created, then its Count value fails to parse.
  EXPECT_THROW(ReadComponentInto("object TEveryKind\n  object Kid: TEveryKind\n    Count = x\n  end\nend\n", c),
               EFormFileError);
  // The failed read removes the child it made. Alive of 1 is c itself, and c's loading state is
  // cleared.
  EXPECT_EQ(c.ComponentCount(), 0);
  EXPECT_EQ(TEveryKind::Alive, 1);
  EXPECT_FALSE(c.Loading());
}

TEST_F(FormFiles, FailedReadFreesEverythingItCreated) {
  TComponent owner(nullptr);
  // The four texts fail after a child exists: a bad root value, an unresolved reference in the
  // child, text after the final end, and a missing final end.
  const char* bad[] = {
      "object A: TEveryKind\n  object B: TEveryKind\n  end\n  Count = 'x'\nend\n",
      "object A: TEveryKind\n  object B: TEveryKind\n    Buddy = Nobody\n  end\nend\n",
      "object A: TEveryKind\n  object B: TEveryKind\n  end\nend\ngarbage\n",
      "object A: TEveryKind\n  object B: TEveryKind\n  end\n",
  };
  for (const char* text : bad) {
    EXPECT_THROW(ReadComponent(text, &owner), EFormFileError) << text;
    // After each failure the owner gets nothing, and every TEveryKind made so far is freed.
    EXPECT_EQ(owner.ComponentCount(), 0) << text;
    EXPECT_EQ(TEveryKind::Alive, 0) << text;
  }
}

TEST_F(FormFiles, ARootNameTakenInTheOwnerIsAnError) {
  TComponent owner(nullptr);
  (new TComponent(&owner))->SetName("Taken");
  try {
    ReadComponent("object Taken: TEveryKind\nend\n", &owner);
    FAIL() << "no error";
  } catch (const EFormFileError& e) {
    EXPECT_EQ(e.Line, 1);
    // Column 8 is where the name Taken starts, after "object ".
    EXPECT_EQ(e.Column, 8);
    EXPECT_NE(std::string(e.what()).find("already exists"), std::string::npos) << e.what();
  }
  // The earlier component named Taken stays with the owner.
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(TEveryKind::Alive, 0);
}

TEST_F(FormFiles, UnresolvedReferencePointsToWhereItWasWritten) {
  try {
    ReadComponent("object TEveryKind\n  Count = 1\n  Buddy =   Ghost\nend\n", nullptr);
    FAIL() << "no error";
  } catch (const EFormFileError& e) {
    EXPECT_EQ(e.Line, 3);
    // Traced: Buddy starts at column 3, '=' sits at 9 and three spaces lead to Ghost at 13. The
    // error points at the reference's own position even though it is resolved only after reading.
    EXPECT_EQ(e.Column, 13);
    EXPECT_NE(std::string(e.what()).find("Ghost"), std::string::npos) << e.what();
  }
}

// ---------------------------------------------------------------------------------------------
// Storage rules of the dialog base classes.

TEST_F(FormFiles, AboutIsNeverWritten) {
  TKELDialogComponent c(nullptr);
  c.SetAbout("KEL Dialogs");
  // The About value just set does not appear in the written text.
  EXPECT_EQ(WriteComponent(c), "object TKELDialogComponent\nend\n");
  // It can still be read (it is published), and it keeps its 30-character limit.
  TKELDialogComponent d(nullptr);
  // The 34-character value is cut to its first 30 characters.
  ReadComponentInto("object TKELDialogComponent\n  About = '0123456789012345678901234567890123'\nend\n", d);
  EXPECT_EQ(d.About(), "012345678901234567890123456789");
}

TEST_F(FormFiles, SoundIsWrittenOnlyWhenNotNone) {
  TKELDialogComponent c(nullptr);
  EXPECT_EQ(WriteComponent(c).find("Sound"), std::string::npos);
  // Every sound except the one a fresh object holds is written by its enum name and reads back as
  // the same value.
  for (TKELBeeptype s : {bDefault, bAsterix, bExclamation, bQuestion, bCriticalStop}) {
    c.SetSound(s);
    const std::string text = WriteComponent(c);
    EXPECT_NE(text.find("  Sound = " + EnumTraits<TKELBeeptype>::Info().NameOf(s) + "\n"), std::string::npos) << text;
    TKELDialogComponent d(nullptr);
    ReadComponentInto(text, d);
    EXPECT_EQ(d.Sound(), s);
  }
}

TEST_F(FormFiles, WindowPropertiesAreWrittenOnlyWhenTheyDifferFromTheDeclaredDefaults) {
  TPlainAdvProbe c(nullptr);
  // A fresh plain probe holds only declared defaults, so nothing is written.
  EXPECT_EQ(WriteComponent(c), "object TPlainAdvProbe\nend\n");
  c.SetFormWidth(501);
  c.SetFormCaption("Hi");
  c.SetPosition(poDesigned);
  c.SetBorderStyle(bsSizeable);
  c.SetHelpfile("x.hlp");
  // The lines follow the properties' declared order, not the order they were set: FormWidth was
  // set first but comes after FormCaption.
  EXPECT_EQ(WriteComponent(c),
            "object TPlainAdvProbe\n  FormCaption = 'Hi'\n  FormWidth = 501\n  Position = poDesigned\n"
            "  Helpfile = 'x.hlp'\n  BorderStyle = bsSizeable\nend\n");
  c.SetFormWidth(500);
  // Setting the width back to the declared default of 500 drops its line again.
  EXPECT_EQ(WriteComponent(c).find("FormWidth"), std::string::npos);
}

TEST_F(FormFiles, AValueSetByADescendantsConstructorIsWritten) {
  TNarrowProbe c(nullptr);
  // 320 differs from the declared default, so it is written.
  EXPECT_EQ(WriteComponent(c), "object TNarrowProbe\n  FormWidth = 320\nend\n");
  // And 500, the declared default, is written too: the constructor gives 320, so a file without
  // the line would read back as 320.
  c.SetFormWidth(500);
  EXPECT_EQ(WriteComponent(c), "object TNarrowProbe\n  FormWidth = 500\nend\n");
  auto copy = Read(WriteComponent(c));
  // Reading applies 500 after the constructor's 320, so the copy ends with 500.
  EXPECT_EQ(static_cast<TNarrowProbe&>(*copy).FormWidth(), 500);
}

// Every value a person can give a library component reads back, also the declared default where
// the constructor gives another value (a caption cleared, a width set back to the default).
TEST_F(FormFiles, ValuesSetBackToTheirDeclaredDefaultsReadBack) {
  // Makes the library's dialog classes known, so FindClass below can find them by name.
  RegisterKELClasses();
  struct Case {
    const char* Class;
    std::vector<std::pair<const char*, const char*>> Sets;
  };
  const std::vector<Case> cases = {
      {"TKELPasswordDlg", {{"FormCaption", "''"}, {"FormWidth", "500"}, {"FormHeight", "350"}, {"Fonts.Name", "''"}}},
      {"TKELDBPasswordDlg", {{"FormCaption", "''"}, {"ErrorMessage", "''"}}},
      {"TKELQueryAccess", {{"Query", "''"}, {"Caption", "''"}}},
      {"TKELTipTricks",
       {{"DidYouKnow", "''"}, {"SetupCheckbox.Caption", "''"}, {"OkBitBtn.Caption", "''"}, {"Fonts.Name", "''"}}},
      {"TKELTextFileView", {{"EditFonts.Name", "''"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Class);
    std::unique_ptr<TComponent> made(static_cast<TComponent*>(FindClass(c.Class)->Create(nullptr)));
    // Each path is set from its form-file text, as on the command line.
    for (const auto& [path, value] : c.Sets) SetPropertyText(*made, path, value);
    const std::string text = WriteComponent(*made);
    auto copy = Read(text);
    // Read and rewritten, the text must not change.
    EXPECT_EQ(WriteComponent(*copy), text);
    // This loop handles at most one dot: the part before it names an object property whose holder
    // is fetched with GetObj.
    for (const auto& [path, value] : c.Sets) {
      TObject* holder = copy.get();
      std::string name = path;
      if (const size_t dot = name.find('.'); dot != std::string::npos) {
        holder = holder->ClassType().FindProperty(name.substr(0, dot))->GetObj(*holder);
        name = name.substr(dot + 1);
      }
      // The value shown for each path must be the very text it was set from.
      EXPECT_EQ(PropertyValueText(*holder, *holder->ClassType().FindProperty(name)), value) << path << "\n" << text;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Bad input.

struct TBadInput {
  // Text is read as a whole file, and the error must report this Line and Column, both counted
  // from 1. Says must appear somewhere in the message.
  const char* Text;
  int Line, Column;
  const char* Says;
};

TEST_F(FormFiles, BadInputReportsLineAndColumn) {
  // Columns are traced by character. In "  Count = 12abc", Count starts at 3, '=' sits at 9 and
  // the digits at 11, so 'a' is 13. In "  Glyph.Data = {42G}", '{' is at 16 and G at 19.
  const TBadInput cases[] = {
      {"", 1, 1, "'object' expected"},
      {"objekt A: TEveryKind\nend\n", 1, 1, "'object' expected"},
      {"object A: TNoSuchClass\nend\n", 1, 11, "unknown class TNoSuchClass"},
      {"object A: TStringList\nend\n", 1, 11, "unknown class"},
      {"object A: TEveryKind\n  Colour = 1\nend\n", 2, 3, "unknown property Colour"},
      {"object A: TEveryKind\n  Fonts.Sise = 1\nend\n", 2, 9, "unknown property Sise of TFont"},
      {"object A: TEveryKind\n  Count.Size = 1\nend\n", 2, 9, "not a nested object"},
      {"object A: TEveryKind\n  Count = 'x'\nend\n", 2, 11, "an integer expected for Count"},
      {"object A: TEveryKind\n  Count = 2147483648\nend\n", 2, 11, "out of range"},
      {"object A: TEveryKind\n  Small = 256\nend\n", 2, 11, "out of range for Small (0 to 255)"},
      {"object A: TEveryKind\n  Short = -32769\nend\n", 2, 11, "out of range"},
      {"object A: TEveryKind\n  Count = 99999999999999999999999\nend\n", 2, 11, "number too large"},
      {"object A: TEveryKind\n  Ratio = 1e99999\nend\n", 2, 11, "out of range"},
      {"object A: TEveryKind\n  Count = 12abc\nend\n", 2, 13, "unexpected 'a'"},
      {"object A: TEveryKind\n  Count = 1 2\nend\n", 2, 13, "after the value"},
      {"object A: TEveryKind\n  Text = 'open\nend\n", 2, 10, "unterminated string"},
      {"object A: TEveryKind\n  Text = 'a'#\nend\n", 2, 14, "character code expected"},
      {"object A: TEveryKind\n  Text = #256\nend\n", 2, 10, "out of range"},
      {"object A: TEveryKind\n  Text = 'a' +\nend\n", 3, 1, "string expected after '+'"},
      {"object A: TEveryKind\n  Text = Hello\nend\n", 2, 10, "a string expected for Text"},
      {"object A: TEveryKind\n  Letter = 'ab'\nend\n", 2, 12, "exactly one character"},
      {"object A: TEveryKind\n  Flag = Yes\nend\n", 2, 10, "True or False expected"},
      {"object A: TEveryKind\n  Mood = pmSleepy\nend\n", 2, 10, "pmSleepy is not a value of TProbeMood"},
      {"object A: TEveryKind\n  Mood = 3\nend\n", 2, 10, "out of range for TProbeMood"},
      {"object A: TEveryKind\n  Styles = [fsBold, fsHuge]\nend\n", 2, 21, "fsHuge is not a value"},
      {"object A: TEveryKind\n  Styles = [fsBold fsItalic]\nend\n", 2, 20, "',' or ']' expected"},
      {"object A: TEveryKind\n  Styles = [fsBold,\nend\n", 4, 1, "']' expected"},
      {"object A: TEveryKind\n  Shade = clPlaid\nend\n", 2, 11, "an integer or a colour name expected"},
      {"object A: TEveryKind\n  Tips.Strings = ('a' 1)\nend\n", 2, 23, "string or ')' expected"},
      {"object A: TEveryKind\n  Tips.Strings = ('a'\n", 3, 1, "')' expected but the text ends"},
      {"object A: TEveryKind\n  Glyph.Data = {42G}\nend\n", 2, 19, "hexadecimal digit expected"},
      {"object A: TEveryKind\n  Glyph.Data = {424}\nend\n", 2, 20, "odd number"},
      {"object A: TEveryKind\n  Glyph.Data = {4243\n", 2, 16, "unterminated binary data"},
      {"object A: TEveryKind\n  Glyph.Data = {4243}\nend\n", 2, 16, "not a bitmap"},
      {"object A: TEveryKind\n  Picture.Data = {05544261646F}\nend\n", 2, 18, "unknown graphic class"},
      {"object A: TEveryKind\n  Fonts = 3\nend\n", 2, 11, "nested object"},
      {"object A: TEveryKind\n  OnPing = Handler\nend\n", 2, 12, "events cannot be set from form files"},
      {"object A: TEveryKind\n  Count 3\nend\n", 2, 9, "'=' expected after Count"},
      {"object A: TEveryKind\n  Count =\nend\n", 2, 10, "value expected"},
      {"object A: TEveryKind\n  Count = 3\n", 3, 1, "'end' expected for A"},
      {"object A: TEveryKind\nend\nend\n", 3, 1, "unexpected text after the final 'end'"},
      {"object A: TEveryKind\nend x\n", 2, 5, "after 'end'"},
      {"object A: TEveryKind extra\nend\n", 1, 22, "after the object's class"},
      {"object A: TEveryKind\n  object B: TNoSuch\n  end\nend\n", 2, 13, "unknown class TNoSuch"},
      {"object A: TEveryKind\n  object B: TEveryKind\n  end\n  object b: TEveryKind\n  end\nend\n", 4, 10,
       "duplicate component name b"},
      {"object A: TEveryKind\n  object 9: TEveryKind\n  end\nend\n", 2, 10, "component name expected"},
      {"object A: TEveryKind\n  Count = \x01\nend\n", 2, 11, "value expected, found #1"},
      {"object A: TEveryKind\n  Parts = 1\nend\n", 2, 11, "nested object"},
      {"object A: TEveryKind\n  Buddy = 'A'\nend\n", 2, 11, "a component name expected"},
      {"object A: TEveryKind\n  Buddy = Fonts\nend\n", 2, 11, "unknown component Fonts"},
  };
  // Each text must throw EFormFileError; if a read wrongly succeeds, the unique_ptr frees the
  // result.
  for (const TBadInput& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      std::unique_ptr<TComponent> made(ReadComponent(c.Text, nullptr));
      ADD_FAILURE() << "no error";
    } catch (const EFormFileError& e) {
      EXPECT_EQ(e.Line, c.Line) << e.what();
      EXPECT_EQ(e.Column, c.Column) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
  }
}

TEST_F(FormFiles, DeepNestingIsAnErrorNotACrash) {
  std::string text;
  // A hundred object lines and no end: the nesting limit must be hit long before the text ends.
  for (int i = 0; i < 100; ++i) text += "object TEveryKind\n";
  try {
    ReadComponent(text, nullptr);
    FAIL() << "no error";
  } catch (const EFormFileError& e) {
    EXPECT_EQ(e.Line, 33);  // the 33rd object is one too many
    EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos) << e.what();
  }
  // A property path of 10001 dotted parts must also end in an EFormFileError, not a crash.
  std::string path = "object TEveryKind\n  Fonts";
  for (int i = 0; i < 10000; ++i) path += ".Fonts";
  EXPECT_THROW(ReadComponent(path + " = 1\nend\n", nullptr), EFormFileError);
}

TEST_F(FormFiles, ANestedBlockIsOwnedByTheRoot) {
  // B is declared inside A's block, yet R owns it directly: R holds two components and A none.
  auto c = Read("object R: TEveryKind\n  object A: TEveryKind\n    object B: TEveryKind\n    end\n  end\nend\n");
  ASSERT_EQ(c->ComponentCount(), 2);
  EXPECT_EQ(c->Components(0)->Name(), "A");
  EXPECT_EQ(c->Components(1)->Name(), "B");
  EXPECT_EQ(c->Components(1)->Owner(), c.get());
}

TEST_F(FormFiles, CrLfLineEndsAndCaseInsensitiveKeywords) {
  // Keywords, class names, property names, True and enum names all match whatever their case, and
  // CR LF line ends are accepted.
  auto c = Read("OBJECT r: teverykind\r\n  count = 5\r\n  mood = PMBUSY\r\n  flag = true\r\nEND\r\n");
  auto& probe = static_cast<TEveryKind&>(*c);
  EXPECT_EQ(probe.Count(), 5);
  EXPECT_EQ(probe.Mood(), pmBusy);
  EXPECT_TRUE(probe.Flag());
}

TEST_F(FormFiles, HexIntegersAndSystemColours) {
  // $10 is 16, and -$8000 is -32768, the lowest Short. $80000005 must read as the same value as
  // clWindow.
  auto c = Read("object TEveryKind\n  Count = $10\n  Shade = $80000005\n  Short = -$8000\nend\n");
  auto& probe = static_cast<TEveryKind&>(*c);
  EXPECT_EQ(probe.Count(), 16);
  EXPECT_EQ(probe.Shade(), clWindow);
  EXPECT_EQ(probe.Short(), -32768);
}

// ---------------------------------------------------------------------------------------------
// One property from the command line.

TEST_F(FormFiles, SetPropertyTextTakesBareWordsForStrings) {
  TKELShellAbout about(nullptr);
  // A value that does not parse as a quoted string is taken whole as bare text.
  SetPropertyText(about, "TitleLine", "Hello world");
  EXPECT_EQ(about.TitleLine(), "Hello world");
  SetPropertyText(about, "TitleLine", "'It''s'#33");
  EXPECT_EQ(about.TitleLine(), "It's!");
  // "#1 choice" is not a complete run of codes and quoted parts, so it is kept as typed. "#65#66"
  // on the next set parses fully into AB.
  SetPropertyText(about, "TitleLine", "#1 choice");
  EXPECT_EQ(about.TitleLine(), "#1 choice");
  SetPropertyText(about, "TitleLine", "#65#66");
  EXPECT_EQ(about.TitleLine(), "AB");
  SetPropertyText(about, "TitleLine", "");
  EXPECT_EQ(about.TitleLine(), "");
  // A leading quote with no closing quote is an error rather than bare text.
  EXPECT_THROW(SetPropertyText(about, "TitleLine", "'open"), EFormFileError);
}

TEST_F(FormFiles, SetPropertyTextAcceptsEveryKind) {
  TComponent owner(nullptr);
  auto* buddy = new TComponent(&owner);
  buddy->SetName("Pal");
  auto* c = new TEveryKind(&owner);
  SetPropertyText(*c, "Fonts.Size", "10");
  SetPropertyText(*c, "fonts.style", "[fsBold,fsItalic]");
  SetPropertyText(*c, "Mood", "pmBusy");
  SetPropertyText(*c, "Flag", "True");
  SetPropertyText(*c, "Letter", "*");
  // Spaces around the value are allowed.
  SetPropertyText(*c, "Count", " -5 ");
  SetPropertyText(*c, "Shade", "clWindow");
  SetPropertyText(*c, "Ratio", "2.5");
  SetPropertyText(*c, "Buddy", "Pal");
  // Tips takes a whole list in parentheses, like Tips.Strings in a form file.
  SetPropertyText(*c, "Tips", "('x' 'y')");
  EXPECT_EQ(c->Fonts()->Size(), 10);
  EXPECT_EQ(c->Fonts()->Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(c->Mood(), pmBusy);
  EXPECT_TRUE(c->Flag());
  EXPECT_EQ(c->Letter(), '*');
  EXPECT_EQ(c->Count(), -5);
  EXPECT_EQ(c->Shade(), clWindow);
  EXPECT_EQ(c->Ratio(), 2.5);
  EXPECT_EQ(c->Buddy(), buddy);
  EXPECT_EQ(c->Tips()->Items(), (std::vector<std::string>{"x", "y"}));
  SetPropertyText(*c, "Letter", "#65");
  EXPECT_EQ(c->Letter(), 'A');
  SetPropertyText(*c, "Letter", "'q'");
  EXPECT_EQ(c->Letter(), 'q');
  // nil clears a reference.
  SetPropertyText(*c, "Buddy", "nil");
  EXPECT_EQ(c->Buddy(), nullptr);

  // A path that names no property, or a nested part of a non-object, throws EPropertyError. A bad
  // value throws EFormFileError.
  EXPECT_THROW(SetPropertyText(*c, "Nothing", "1"), EPropertyError);
  EXPECT_THROW(SetPropertyText(*c, "Fonts.Nothing", "1"), EPropertyError);
  EXPECT_THROW(SetPropertyText(*c, "Count.Size", "1"), EPropertyError);
  EXPECT_THROW(SetPropertyText(*c, "Buddy", "Ghost"), EFormFileError);
  EXPECT_THROW(SetPropertyText(*c, "OnPing", "Handler"), EFormFileError);
  try {
    SetPropertyText(*c, "Count", "12x");
    FAIL() << "no error";
  } catch (const EFormFileError& e) {
    EXPECT_EQ(e.Line, 1);
    EXPECT_EQ(e.Column, 3);
  }
  try {
    SetPropertyText(*c, "Mood", "pmBusy extra");
    FAIL() << "no error";
  } catch (const EFormFileError& e) {
    // "pmBusy" ends at column 6 and a space follows, so the extra word starts at column 8.
    EXPECT_EQ(e.Column, 8);
  }
}

TEST_F(FormFiles, PropertyValueTextIsWhatAFormFileHolds) {
  TComponent owner(nullptr);
  auto* buddy = new TComponent(&owner);
  buddy->SetName("Pal");
  auto* c = new TEveryKind(&owner);
  FillEveryKind(*c);
  c->SetBuddy(buddy);
  const TClassInfo& info = c->ClassType();
  auto text = [&](const char* name) { return PropertyValueText(*c, *info.FindProperty(name)); };
  EXPECT_EQ(text("Count"), "-2147483648");
  EXPECT_EQ(text("Letter"), "''''");
  EXPECT_EQ(text("Flag"), "True");
  EXPECT_EQ(text("Mood"), "pmAngry");
  EXPECT_EQ(text("Styles"), "[fsBold, fsStrikeOut]");
  EXPECT_EQ(text("Ratio"), "0.1");
  EXPECT_EQ(text("Shade"), "clRed");
  EXPECT_EQ(text("Buddy"), "Pal");
  EXPECT_EQ(text("Tips"), "('first tip' '' 'it''s #2'#10)");
  // An object property shows its class name in parentheses rather than its contents, and an event
  // shows an empty text.
  EXPECT_EQ(text("Fonts"), "(TFont)");
  EXPECT_EQ(text("OnPing"), "");
  // Every value written can be set back.
  for (const char* name :
       {"Count", "Letter", "Flag", "Mood", "Styles", "Ratio", "Shade", "Buddy", "Tips", "Text", "Glyph", "Picture"}) {
    // A fresh probe per name. Setting from the text and reading the text back must give the same
    // string, also for Text, Glyph and Picture, whose texts are not checked literally.
    TEveryKind other(&owner);
    SetPropertyText(other, name, text(name));
    EXPECT_EQ(PropertyValueText(other, *info.FindProperty(name)), text(name)) << name;
  }
}

TEST_F(FormFiles, DisplayTextOfAFloatKeepsAPointUnderAnyLocale) {
  const TPropInfo& ratio = *TEveryKind::StaticClass().FindProperty("Ratio");
  auto check = [&] {
    const std::pair<double, const char*> rows[] = {
        {0.1, "0.1"}, {2.5, "2.5"}, {1.0 / 3, "0.333333333333333"}, {-1e20, "-1e+20"}, {0, "0"}};
    for (auto [value, text] : rows) {
      TEveryKind c(nullptr);
      c.SetRatio(value);
      EXPECT_EQ(PropertyDisplayText(c, ratio), text);
    }
  };
  check();
  // A toolkit may set the process locale from the environment (where a German one is installed).
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // A null result means the locale is not installed; then the second check is skipped.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    check();
    // Restores the saved locale so later tests run under the one the process had before.
    std::setlocale(LC_NUMERIC, saved.c_str());
  }
}
