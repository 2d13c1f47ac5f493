// Bad input from outside (files, scripts, property texts): refused with a message that shows
// every byte of the text it quotes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "KELDialogs.h"
#include "host/base/SysUtils.h"
#include "host/formfiles/FormFiles.h"
#include "host/graphics/Graphics.h"
#include "host/objects/ResStrings.h"
#include "host/scripting/ScriptedUser.h"

using namespace kel;

namespace {

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

}  // namespace

TEST(BadInput, FoldersAndMissingFilesCannotBeRead) {
  const std::string folder = ::testing::TempDir();
  const std::string missing = folder + "/no-such-file-here";
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { ReadFileBytes(folder); }, "cannot read " + folder + ": it is a folder"},
      {[&] { ReadFileBytes(missing); }, "cannot read " + missing + ": No such file or directory"},
      // A folder used to load as an empty language module, replacing every caption with nothing.
      {[&] { LoadLanguageModule(folder); }, "cannot read " + folder + ": it is a folder"},
      {[&] { TBitmap().LoadFromFile(folder); }, "cannot read " + folder + ": it is a folder"},
  };
  for (const auto& [action, message] : cases) EXPECT_EQ(MessageOf(action), message);
  EXPECT_TRUE(LanguageModulePath().empty() || LanguageModulePath() != folder);
}

TEST(BadInput, MessagesShowNulAndControlBytesEscaped) {
  using namespace std::string_literals;
  TComponent owner(nullptr);
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[] { TScript::Parse("fro\0b\n"s); }, "unknown step 'fro\\x00b'"},
      {[] { TScript::Parse("key Es\x1b\n"s); }, "unknown key 'Es\\x1b'"},
      {[] { StrToFloat("1\0x"s); }, "'1\\x00x' is not a valid floating point value"},
      {[&] { owner.SetName("a\0b\tc"s); }, "'a\\x00b\\tc' is not a valid component name"},
      {[&] { SetPropertyText(owner, "Ta\0g"s, "1"); }, "unknown property Ta\\x00g of TComponent"},
      // Whatever a message holds, what() reads all of it.
      {[] { throw EInvalidOperation("before\0after"s); }, "before\\x00after"},
  };
  for (const auto& [action, message] : cases) {
    const std::string shown = MessageOf(action);
    EXPECT_NE(shown.find(message), std::string::npos) << shown;
  }
}
