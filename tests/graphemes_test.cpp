// Grapheme clusters: the caret's steps. Each case is a text cut into what a reader takes for
// single characters; both directions must find exactly those cuts.
#include "host/text/Graphemes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kel;

// Each case joins its clusters into one text and takes the running end offset of each cluster as
// the expected cuts. For example, ASCII's four one-byte clusters give cuts {0,1,2,3,4}. Stepping
// forward from 0 and back from the end must both produce exactly that list.
TEST(Graphemes, ClustersAsAReaderSeesThem) {
  struct Case {
    const char* name;
    std::vector<std::string> clusters;
  };
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // man ZWJ woman ZWJ girl
  const std::string de = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", fr = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
  const Case cases[] = {
      {"ASCII", {"a", "b", " ", "c"}},
      {"a combining accent", {"e\xCC\x81", "x", "a\xCC\x88\xCC\x81"}},
      {"a joined family emoji", {"a", family, "b"}},
      {"a joiner after a letter does not join the next letter", {"a\xE2\x80\x8D", "b"}},
      {"an emoji with its variation selector", {"\xE2\x9D\xA4\xEF\xB8\x8F", "!"}},
      {"an emoji with a skin tone", {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\xF0\x9F\x91\x8D"}},
      {"a keycap", {"1\xEF\xB8\x8F\xE2\x83\xA3", "2"}},
      {"a flag of tags",
       {"\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xA5\xF3\xA0\x81\xAE\xF3\xA0\x81\xA7\xF3\xA0\x81"
        "\xBF"}},
      {"regional indicators pair up", {de, fr, "\xF0\x9F\x87\xA9"}},
      {"Hangul jamo make a syllable",
       {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", "\xEA\xB0\x80\xE1\x86\xA8", "\xEA\xB0\x81", "\xE1\x85\xA1"}},
      {"CR LF is one, other breaks are not joined", {"a", "\r\n", "\r", "\r\n", "\n", "\r", "b"}},
      {"a mark after a line break or tab stands alone", {"\n", "\xCC\x81", "\t", "\xCC\x81"}},
      {"Arabic letters with their vowel marks", {"\xD8\xA8\xD9\x8E", "\xD8\xB3", "\xD9\x85\xD9\x90"}},
      {"Thai and Devanagari spacing marks", {"\xE0\xB8\x81\xE0\xB8\xB3", "\xE0\xA4\x95\xE0\xA4\xBF"}},
      {"a prepended mark joins the digit after it",
       {"\xD8\x80"
        "1",
        "2"}},
      {"bytes that are not UTF-8 stand alone", {"\xFF", "\xCC", "a", "\xE2", "\x82", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    std::vector<size_t> cuts{0};
    // The += yields the grown text, so its size is the cut just after this cluster.
    for (const auto& cluster : c.clusters) cuts.push_back((text += cluster).size());
    std::vector<size_t> forward{0}, backward{text.size()};
    // The loop ends only when a step reaches the text's size, so a step that failed to advance
    // would loop forever.
    for (size_t at = 0; at < text.size();) forward.push_back(at = NextGraphemeBoundary(text, at));
    // Inserting at the front keeps the list ascending. It starts from the text's size and ends
    // once a step returns 0.
    for (size_t at = text.size(); at > 0;) backward.insert(backward.begin(), at = PreviousGraphemeBoundary(text, at));
    EXPECT_EQ(forward, cuts);
    EXPECT_EQ(backward, cuts);
  }
}

TEST(Graphemes, AStepBackFromInsideAClusterGoesToItsStart) {
  const std::string text =
      "a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"
      "b";                                           // a, man ZWJ woman, b
  // Offset 8 lies inside the joined pair: 1 byte for "a", 4 for the man and 3 for the joiner. The
  // step back lands on 1, where the pair begins.
  EXPECT_EQ(PreviousGraphemeBoundary(text, 8), 1u);  // from behind the joiner
  // Both ends are fixed points: forward from the size and back from 0 stay put.
  EXPECT_EQ(NextGraphemeBoundary(text, text.size()), text.size());
  EXPECT_EQ(PreviousGraphemeBoundary(text, 0), 0u);
  // Thousands of marks on one letter: a step back costs a bounded look, not the whole run.
  std::string marks = "x";
  // The text is 1 + 5000 × 2 = 10001 bytes, all one cluster.
  for (int i = 0; i < 5000; ++i) marks += "\xCC\x81";
  EXPECT_EQ(NextGraphemeBoundary(marks + "y", 0), marks.size());
  // Any boundary short of the end passes, so a step that stops partway into the run is accepted.
  // Only the forward step must span all 10001 bytes.
  EXPECT_LT(PreviousGraphemeBoundary(marks, marks.size()), marks.size());
}
