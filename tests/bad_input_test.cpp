// Bad input from outside (files, scripts, property texts): refused with a message that shows
// every byte of the text it quotes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "KELDialogs.h"
#include "host/base/SysUtils.h"
#include "host/formfiles/FormFiles.h"
#include "host/graphics/Graphics.h"
#include "host/graphics/PictureFormats.h"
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

// Numbers in answers are refused when they do not fit, never wrapped, with the step's line.
TEST(BadInput, ScriptNumbersOutOfRangeAreRefusedWithTheLine) {
  struct Case {
    std::string Kind, Words, Message;
  };
  const Case cases[] = {
      {"font", "\"X\" 99999999999", "the size 99999999999 is above 1638"},
      {"font", "\"X\" 99999999999999999999", "'99999999999999999999' is out of range"},
      {"font", "\"X\" 1639", "the size 1639 is above 1638"},
      {"font", "\"X\" 0", "the size must be above 0"},
      {"font", "\"X\" 12x", "'12x' is not a number"},
      {"color", "$FFFFFFFFFF", "'$FFFFFFFFFF' is out of range for a colour"},
      {"color", "4294967296", "'4294967296' is out of range for a colour"},
      {"color", "-2147483649", "'-2147483649' is out of range for a colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Words);
    TScriptedUser user(TScript::Parse("# numbers\nanswer " + c.Kind + " " + c.Words + "\n"));
    std::unique_ptr<TCommonDialog> dialog(c.Kind == "font" ? static_cast<TCommonDialog*>(new TFontDialog(nullptr))
                                                           : new TColorDialog(nullptr));
    const std::string message = MessageOf([&] { dialog->Execute(); });
    EXPECT_NE(message.find("script line 2: "), std::string::npos) << message;
    EXPECT_NE(message.find(c.Message), std::string::npos) << message;
  }
  // What fits is taken as it is.
  TScriptedUser user(TScript::Parse("answer font \"X\" 1638\nanswer color $FFFFFFFF\nanswer color \"#00FF80\"\n"));
  TFontDialog font(nullptr);
  ASSERT_TRUE(font.Execute());
  EXPECT_EQ(font.Font()->Size(), 1638);
  TColorDialog color(nullptr);
  ASSERT_TRUE(color.Execute());
  EXPECT_EQ(static_cast<int32_t>(color.Color()), -1);
  ASSERT_TRUE(color.Execute());
  EXPECT_EQ(static_cast<int32_t>(color.Color()), 0x80FF00);  // #RRGGBB is written as $BBGGRR
  user.Finish();
}

// A huge input makes a small message: what is quoted is cut after 80 characters.
TEST(BadInput, LongInputIsQuotedBriefly) {
  const std::string huge(1 << 20, 'q');
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { TScript::Parse(huge + "\n"); }, "unknown step '"},
      {[&] { TScript::Parse("key " + huge + "\n"); }, "unknown key '"},
      {[&] { TScript::Parse("answer " + huge + " x\n"); }, "unknown kind of answer '"},
  };
  for (const auto& [action, start] : cases) {
    const std::string shown = MessageOf(action);
    EXPECT_NE(shown.find(start + std::string(80, 'q') + "\xE2\x80\xA6'"), std::string::npos) << shown.substr(0, 200);
    EXPECT_LT(shown.size(), 200u);
  }
  EXPECT_EQ(Shortened(std::string(80, 'q')), std::string(80, 'q'));
  // Characters, not bytes: a cut never splits one.
  EXPECT_EQ(Shortened("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9\xE2\x80\xA6");
}

// Editors put a byte order mark at the start of a UTF-8 file; it is no part of the text.
TEST(BadInput, AByteOrderMarkAtTheStartIsSkipped) {
  const std::string bom = "\xEF\xBB\xBF";
  const TScript script = TScript::Parse(bom + "key Enter\n");
  ASSERT_EQ(script.Steps.size(), 1u);
  EXPECT_EQ(script.Steps[0].Verb, "key");

  std::unique_ptr<TComponent> read(ReadComponent(bom + "object Tagged: TComponent\n  Tag = 7\nend\n", nullptr));
  EXPECT_EQ(read->Tag(), 7);
  // Columns count as an editor shows them, from after the mark.
  EXPECT_NE(MessageOf([&] { delete ReadComponent(bom + "objekt X: TComponent\nend\n", nullptr); }).find("column 1:"),
            std::string::npos);

  const std::string module = ::testing::TempDir() + "/bom.strings";
  std::ofstream(module, std::ios::binary) << bom << "65521 \"Jawohl\"\n";
  LoadLanguageModule(module);
  EXPECT_EQ(LoadResString(SOk), "Jawohl");
  UnloadLanguageModule();
}

// A picture above the size limit is called too large, with its size, whatever its format and
// however far above the limit it is (the decoder alone called 20000 x 20000 no picture at all).
TEST(BadInput, PicturesAboveTheLimitAreTooLargeWithTheirSize) {
  auto be = [](uint32_t v, int n) {
    std::string out;
    for (int i = n - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  auto le = [](uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  auto png = [&](uint32_t w, uint32_t h) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + be(13, 4) + "IHDR" + be(w, 4) + be(h, 4) +
           std::string("\x08\x02\0\0\0", 5) + be(0, 4) + be(0, 4) + "IDAT" + be(0, 4);
  };
  auto jpeg = [&](uint32_t w, uint32_t h) {
    // Start of image, an application segment, then the frame header.
    return std::string("\xFF\xD8\xFF\xE0", 4) + be(16, 2) + std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14) +
           std::string("\xFF\xC0", 2) + be(17, 2) + "\x08" + be(h, 2) + be(w, 2) +
           std::string("\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 10);
  };
  auto bmp = [&](uint32_t w, uint32_t h) {
    return "BM" + le(54) + le(0) + le(54) + le(40) + le(w) + le(h) + std::string("\x01\0\x18\0", 4) +
           std::string(24, '\0');
  };
  const std::pair<std::string, std::string> cases[] = {
      {png(20000, 20000), "Picture too large: 20000 x 20000"},
      {png(10000, 10000), "Picture too large: 10000 x 10000"},
      {jpeg(30000, 30000), "Picture too large: 30000 x 30000"},
      {bmp(20000, 20000), "Picture too large: 20000 x 20000"},
  };
  for (const auto& [bytes, message] : cases) {
    TPicture picture;
    EXPECT_EQ(MessageOf([&] { LoadPictureFromBytes(bytes, picture); }), message);
  }
}
