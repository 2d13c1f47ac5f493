/*
 * Tests the access-code dialog TKELQueryAccess. Execute beeps with its Sound, then shows an input
 * box whose edit starts empty. It compares the answer with AccessCode, folding case for a to z
 * only and never trimming blanks. It then fires exactly one of OnRightCode or OnWrongCode and
 * returns whether the code matched. A cancelled or closed box answers with the empty text. Ask
 * wraps one scripted Execute and also checks that the dialog leaves no component behind under
 * Application.
 */
#include <gtest/gtest.h>

#include "KELDialogs.h"
#include "host/scripting/ScriptedUser.h"
#include "host/system/SysCalls.h"

using namespace kel;

namespace {

// Outcome of one Ask: Execute's return value and the names of the handlers fired, in the order
// they fired.
struct QueryRun {
  bool result = false;
  std::vector<std::string> events;
};

// Runs Execute with `code` as AccessCode and the scripted answer (or a cancel).
QueryRun Ask(const std::string& code, TScript script) {
  TKELQueryAccess query(nullptr);
  query.SetAccessCode(code);
  QueryRun run;
  // Both handlers check that the dialog passes itself as Sender and record their name, so a test
  // can see that exactly one of them ran.
  query.SetOnRightCode([&](TObject* Sender) {
    EXPECT_EQ(Sender, &query);
    run.events.push_back("OnRightCode");
  });
  query.SetOnWrongCode([&](TObject* Sender) {
    EXPECT_EQ(Sender, &query);
    run.events.push_back("OnWrongCode");
  });
  // The scripted user answers the box that Execute opens; Finish runs after Execute so that unused
  // steps are reported.
  TScriptedUser user(std::move(script));
  run.result = query.Execute();
  user.Finish();
  // Execute must free the input form it created, so Application owns nothing once it returns.
  EXPECT_EQ(Application->ComponentCount(), 0);
  return run;
}

// Expected event lists: exactly one handler per Execute.
const std::vector<std::string> kRight{"OnRightCode"}, kWrong{"OnWrongCode"};

}  // namespace

// The property list includes the inherited Name and Tag, and the test fixes its order as well as
// its content.
TEST(QueryAccessDialog, ConstructorTakesCaptionAndQueryFromTheStringTable) {
  TKELQueryAccess query(nullptr);
  EXPECT_EQ(query.Caption(), "Access Code required");
  EXPECT_EQ(query.Query(), "Please enter the Access Code :");
  EXPECT_EQ(query.Caption(), LoadResString(SAccessCodeRequired));
  EXPECT_EQ(query.Query(), LoadResString(SEnterAccessCode));
  EXPECT_EQ(query.AccessCode(), "");
  EXPECT_EQ(query.Sound(), bNone);
  std::vector<std::string> names;
  for (const TPropInfo* p : TKELQueryAccess::StaticClass().Properties()) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag", "About", "Sound", "AccessCode", "OnWrongCode",
                                             "OnRightCode", "Query", "Caption"}));
}

// ClearSysCalls runs before Execute, so the check inside the form sees only the beep from
// bQuestion, and sees it before the form appears.
TEST(QueryAccessDialog, ShowsTheInputBoxWithCaptionPromptAndAnEmptyClearEdit) {
  TKELQueryAccess query(nullptr);
  query.SetCaption("Vault");
  query.SetQuery("Code, please:");
  query.SetAccessCode("x");
  query.SetSound(bQuestion);
  ClearSysCalls();
  bool seen = false;
  TScriptedUser user(TScript()
                         .Call([&](TForm& f) {
                           EXPECT_EQ(f.ScriptRole(), "input");
                           EXPECT_EQ(f.Caption(), "Vault");
                           EXPECT_EQ(FindControl(f, "Prompt")->Caption(), "Code, please:");
                           auto* edit = dynamic_cast<TEdit*>(FindControl(f, "Edit"));
                           ASSERT_NE(edit, nullptr);
                           EXPECT_EQ(edit->Text(), "");
                           EXPECT_EQ(edit->PasswordChar(), '\0');
                           // The sound came first.
                           ASSERT_EQ(RecordedSysCalls().size(), 1u);
                           EXPECT_EQ(RecordedSysCalls()[0].Json(), R"({"call":"MessageBeep","uType":32})");
                           seen = true;
                         })
                         .AnswerInput("x"));
  EXPECT_TRUE(query.Execute());
  user.Finish();
  EXPECT_TRUE(seen);
}

// Cancel answers "": AccessCode "" is right, while "x" and even a single blank are wrong.
TEST(QueryAccessDialog, CancelAnswersWithTheEmptyText) {
  // An empty AccessCode matches the empty answer of a cancelled box.
  struct Case {
    std::string code;
    bool result;
  };
  for (const Case& c : {Case{"", true}, Case{"x", false}, Case{" ", false}}) {
    SCOPED_TRACE("AccessCode \"" + c.code + "\"");
    QueryRun run = Ask(c.code, TScript().CancelInput());
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.events, c.result ? kRight : kWrong);
  }
}

// The close box behaves like Cancel: the empty answer matches only an empty AccessCode.
TEST(QueryAccessDialog, CloseBoxCountsLikeCancel) {
  EXPECT_EQ(Ask("", TScript().Close()).events, kRight);
  EXPECT_EQ(Ask("x", TScript().Close()).events, kWrong);
}

// Only a to z fold. For example, "Sesame1!" against "sESAME1!" is right because the digit and '!'
// are equal and each letter folds. Non-ASCII letters and the punctuation that differs from its
// neighbour by the same bit must match byte for byte.
TEST(QueryAccessDialog, CaseIsIgnoredForAToZOnly) {
  struct Case {
    std::string code, answer;
    bool right;
  };
  const Case cases[] = {
      {"Sesame", "Sesame", true},
      {"Sesame", "sesame", true},
      {"Sesame", "SESAME", true},
      {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},
      {"Sesame1!", "sESAME1!", true},
      {"Sesame", "Sesam", false},
      // Letters outside a to z must match exactly.
      {"\xE9t\xE9", "\xC9T\xC9", false},  // Latin-1 e acute against E acute
      {"\xE9t\xE9", "\xE9T\xE9", true},
      {"\xFF", "\xDF", false},
      // Neighbours of the letters that differ by the same bit are no letters.
      {"[", "{", false},
      {"@", "`", false},
      {"]^_", "}~\x7F", false},
  };
  for (const auto& c : cases) {
    // JsonQuote keeps the non-ASCII bytes of the cases readable in the failure trace.
    SCOPED_TRACE(JsonQuote(c.code) + " / " + JsonQuote(c.answer));
    QueryRun run = Ask(c.code, TScript().AnswerInput(c.answer));
    EXPECT_EQ(run.result, c.right);
    EXPECT_EQ(run.events, c.right ? kRight : kWrong);
  }
}

// Blanks count as characters at both ends and inside: " code " matches " CODE " only because the
// blanks line up.
TEST(QueryAccessDialog, BlanksAreNotTrimmed) {
  struct Case {
    std::string code, answer;
    bool right;
  };
  const Case cases[] = {
      {"code", " code", false},  {"code", "code ", false},   {"code", "co de", false},
      {" code ", "code", false}, {" code ", " CODE ", true}, {"", " ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.code + "\" / \"" + c.answer + "\"");
    QueryRun run = Ask(c.code, TScript().AnswerInput(c.answer));
    EXPECT_EQ(run.result, c.right);
    EXPECT_EQ(run.events, c.right ? kRight : kWrong);
  }
}

// Two Executes need two answers and both see an empty edit: "open" is right and "shut" is wrong,
// giving one event of each kind.
TEST(QueryAccessDialog, EachExecuteAsksOnceAndStartsFromAnEmptyAnswer) {
  TKELQueryAccess query(nullptr);
  query.SetAccessCode("open");
  int right = 0, wrong = 0;
  query.SetOnRightCode([&](TObject*) { ++right; });
  query.SetOnWrongCode([&](TObject*) { ++wrong; });
  std::vector<std::string> editTexts;
  TScriptedUser user(
      TScript()
          .Call([&](TForm& f) { editTexts.push_back(static_cast<TEdit*>(FindControl(f, "Edit"))->Text()); })
          .AnswerInput("open")
          .Call([&](TForm& f) { editTexts.push_back(static_cast<TEdit*>(FindControl(f, "Edit"))->Text()); })
          .AnswerInput("shut"));
  EXPECT_TRUE(query.Execute());
  EXPECT_FALSE(query.Execute());
  user.Finish();
  EXPECT_EQ(right, 1);
  EXPECT_EQ(wrong, 1);
  EXPECT_EQ(editTexts, (std::vector<std::string>{"", ""}));
}
