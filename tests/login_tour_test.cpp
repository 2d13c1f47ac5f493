// The tour stops of the login dialogs run to their end on the headless platform, with the
// events that their titles promise.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "KELDialogs.h"
#include "host/scripting/ScriptedUser.h"

using namespace kel;

namespace {

// Sets the property kinds that the stops use, from their text.
void SetFromText(TObject& obj, const std::string& name, const std::string& value) {
  // In this void function the ASSERT returns early from SetFromText only, not from the calling
  // test.
  const TPropInfo* p = obj.ClassType().FindProperty(name);
  ASSERT_NE(p, nullptr) << name;
  switch (p->Kind) {
    case TTypeKind::String:
      return p->SetStr(obj, value);
    case TTypeKind::Char:
      // Only the first byte of the text is used, and empty text sets 0.
      return p->SetOrd(obj, value.empty() ? 0 : static_cast<unsigned char>(value[0]));
    case TTypeKind::Integer:
      // std::stoll throws on text that does not start with a number.
      return p->SetOrd(obj, std::stoll(value));
    case TTypeKind::Enumeration: {
      // The text names an enumeration value, and a negative index means the name is unknown.
      const int ordinal = p->Enum->IndexOf(value);
      ASSERT_GE(ordinal, 0) << value;
      return p->SetOrd(obj, ordinal);
    }
    default:
      FAIL() << "no text form for " << name;
  }
}

// Runs one stop; returns the events the component raised, in order.
std::vector<std::string> RunStop(const std::string& file, bool& result) {
  // A stop file has "class NAME" to create the dialog and "set NAME=VALUE" to set a property.
  // Every line after a line reading "script" is kept verbatim as the user script.
  const auto path = std::filesystem::path(KEL_TOUR_DIR) / file;
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::unique_ptr<TKELDialogComponent> dlg;
  std::string scriptText, line;
  bool inScript = false;
  while (std::getline(in, line)) {
    if (inScript) {
      scriptText += line + "\n";
    } else if (line == "script") {
      inScript = true;
    } else if (line.rfind("class ", 0) == 0) {
      const TClassInfo* info = FindClass(line.substr(6));
      EXPECT_NE(info, nullptr) << line;
      if (!info) return {};
      // A later class line replaces the earlier dialog. A class that is not a TKELDialogComponent
      // gives null here, which fails at the check after the loop.
      dlg.reset(dynamic_cast<TKELDialogComponent*>(info->Create(nullptr)));
    } else if (line.rfind("set ", 0) == 0) {
      const size_t eq = line.find('=');
      EXPECT_NE(eq, std::string::npos) << line;
      // Set lines before any class line are ignored. The name lies between "set " and '=', the
      // value after it, and neither is trimmed.
      if (dlg && eq != std::string::npos) SetFromText(*dlg, line.substr(4, eq - 4), line.substr(eq + 1));
    }
  }
  EXPECT_TRUE(dlg);
  if (!dlg) return {};
  std::vector<std::string> events;
  // Every method-kind property gets a handler that records its event name, so the list keeps the
  // order in which events were raised.
  for (const TPropInfo* p : dlg->ClassType().Properties())
    if (p->Kind == TTypeKind::Method)
      p->Bind(*dlg, *p, [&](const std::string& event, const std::vector<TEventArg>&) { events.push_back(event); });
  // The scripted user exists before Execute and is finished only after Execute returns.
  TScriptedUser user(TScript::Parse(scriptText));
  result = dlg->Execute();
  user.Finish();
  return events;
}

}  // namespace

TEST(TourStop, PasswordStopMakesAWrongAttemptThenTheRightOne) {
  bool result = false;
  EXPECT_EQ(RunStop("10-password.tour", result),
            (std::vector<std::string>{"OnOk", "OnWrongPassword", "OnRetry", "OnOk", "OnRightPassword"}));
  EXPECT_TRUE(result);
}

TEST(TourStop, QueryAccessStopGivesTheRightCode) {
  bool result = false;
  EXPECT_EQ(RunStop("20-queryaccess.tour", result), std::vector<std::string>{"OnRightCode"});
  EXPECT_TRUE(result);
}
