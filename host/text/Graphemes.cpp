#include "host/text/Graphemes.h"

#include <algorithm>
#include <iterator>

#include "host/base/Utf8.h"

namespace kel {

namespace {

struct TClassRange {
  char32_t First, Last;
  TGraphemeClass Class;
};

constexpr TClassRange kClasses[] = {
#include "host/text/GraphemeTable.inc"
};

using C = TGraphemeClass;

// One code point read from the text: its class and its size in bytes. A byte that is not
// UTF-8 stands alone like a control character.
struct TPoint {
  C Class;
  size_t Size;
};

TPoint Read(std::string_view s, size_t pos) {
  const size_t n = Utf8SequenceLength(s, pos);
  if (n == 0) return {C::Control, 1};
  return {GraphemeClassOf(Utf8Decode(s, pos)), n};
}

// What is known of the text before a possible boundary besides the class just before it.
struct TState {
  bool PictRun = false;   // it ends with an emoji and extending marks after it
  bool PictZwj = false;   // ... and then a zero width joiner
  size_t Indicators = 0;  // regional indicators it ends with
};

bool Breaks(C before, C after, const TState& state) {
  if (before == C::CR && after == C::LF) return false;
  if (before == C::Control || before == C::CR || before == C::LF) return true;
  if (after == C::Control || after == C::CR || after == C::LF) return true;
  if (before == C::L && (after == C::L || after == C::V || after == C::LV || after == C::LVT)) return false;
  if ((before == C::LV || before == C::V) && (after == C::V || after == C::T)) return false;
  if ((before == C::LVT || before == C::T) && after == C::T) return false;
  if (after == C::Extend || after == C::ZWJ || after == C::SpacingMark) return false;
  if (before == C::Prepend) return false;
  if (before == C::ZWJ && after == C::ExtPict && state.PictZwj) return false;
  if (before == C::RegionalIndicator && after == C::RegionalIndicator) return state.Indicators % 2 == 0;
  return true;
}

void Advance(TState& state, C next) {
  state.PictZwj = next == C::ZWJ && state.PictRun;
  state.PictRun = next == C::ExtPict || (next == C::Extend && state.PictRun);
  state.Indicators = next == C::RegionalIndicator ? state.Indicators + 1 : 0;
}

// Whether a cluster starts at `pos` whatever comes before it: before a control character or
// line break (but the LF of CR LF), and before a plain character not after a prepended mark.
bool SurelyStarts(std::string_view s, size_t pos) {
  const C c = Read(s, pos).Class;
  if (c == C::Control || c == C::CR) return true;
  if (c == C::LF) return pos == 0 || s[pos - 1] != '\r';
  if (c != C::Other) return false;
  return pos == 0 || Read(s, Utf8PreviousChar(s, pos)).Class != C::Prepend;
}

// How far back PreviousGraphemeBoundary looks for a sure start.
constexpr size_t kLookBehind = 4096;

}  // namespace

TGraphemeClass GraphemeClassOf(char32_t c) {
  // Hangul syllables: every 28th one is a syllable without a final consonant.
  if (c >= 0xAC00 && c <= 0xD7A3) return (c - 0xAC00) % 28 == 0 ? C::LV : C::LVT;
  const auto* it = std::upper_bound(std::begin(kClasses), std::end(kClasses), c,
                                    [](char32_t v, const TClassRange& r) { return v < r.First; });
  if (it == std::begin(kClasses)) return C::Other;
  --it;
  return c <= it->Last ? it->Class : C::Other;
}

size_t NextGraphemeBoundary(std::string_view s, size_t pos) {
  if (pos >= s.size()) return s.size();
  TPoint first = Read(s, pos);
  TState state;
  Advance(state, first.Class);
  C before = first.Class;
  size_t at = pos + first.Size;
  while (at < s.size()) {
    const TPoint next = Read(s, at);
    if (Breaks(before, next.Class, state)) break;
    Advance(state, next.Class);
    before = next.Class;
    at += next.Size;
  }
  return at;
}

size_t PreviousGraphemeBoundary(std::string_view s, size_t pos) {
  pos = std::min(pos, s.size());
  if (pos == 0) return 0;
  size_t start = Utf8PreviousChar(s, pos);
  while (start > 0 && pos - start < kLookBehind && !SurelyStarts(s, start)) start = Utf8PreviousChar(s, start);
  for (;;) {
    const size_t next = NextGraphemeBoundary(s, start);
    if (next >= pos) return start;
    start = next;
  }
}

}  // namespace kel
