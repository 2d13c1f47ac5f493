// Grapheme clusters: what a reader takes for one character, however many code points it is made
// of (a letter with its combining marks, an emoji with its modifiers and joined emoji, a flag of
// two regional indicators, a Hangul syllable of jamo, CR LF). The caret steps over clusters and
// Backspace and Delete take them whole, so nothing typed lands inside one.
//
// The text is UTF-8 held in bytes; a byte that is not part of a valid sequence is a cluster of
// its own, as it is a character of its own everywhere else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kel {

// The grapheme cluster break class of a code point (the classes of extended clusters, without
// the conjunct rule of Indic scripts).
enum class TGraphemeClass : uint8_t {
  Other,
  CR,
  LF,
  Control,
  Extend,
  ZWJ,
  RegionalIndicator,
  Prepend,
  SpacingMark,
  L,
  V,
  T,
  LV,
  LVT,
  ExtPict,
};
TGraphemeClass GraphemeClassOf(char32_t c);

// The end of the cluster that starts at `pos` (`s.size()` at or past the end).
size_t NextGraphemeBoundary(std::string_view s, size_t pos);
// The start of the cluster that holds the byte before `pos` (0 at 0). A cluster is looked for no
// further than a few kilobytes back, so a run of thousands of marks costs no more than that.
size_t PreviousGraphemeBoundary(std::string_view s, size_t pos);

}  // namespace kel
