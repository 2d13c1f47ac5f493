/*
 * Walks UTF-8 byte strings one character at a time, where a character is either a valid sequence
 * or a single stray byte. Utf8SequenceLength is the one validity check: length counting, decoding
 * and case folding step forward with it. Utf8PreviousChar also uses it to confirm a sequence when
 * stepping back. The word moves sort each byte into blank, line break, word or mark, and skip runs
 * of one kind. WordAround combines the backward and forward moves.
 */
#include "host/base/Utf8.h"

#include <algorithm>
#include <cctype>

namespace kel {

namespace {
// Continuation bytes have the form 10xxxxxx.
bool Continuation(unsigned char b) { return (b & 0xC0) == 0x80; }
}  // namespace

// `pos` must be below s.size(), because at(0) reads s[pos] without a check.
size_t Utf8SequenceLength(std::string_view s, size_t pos) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  const unsigned char b = at(0);
  if (b < 0x80) return 1;
  // A sequence cut off by the end of `s` gives 0, so each of its bytes then counts alone.
  const size_t left = s.size() - pos;
  // Lead bytes C0 and C1 are left out because they could only start overlong two-byte forms.
  if (b >= 0xC2 && b <= 0xDF) return left >= 2 && Continuation(at(1)) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    if (left < 3 || !Continuation(at(1)) || !Continuation(at(2))) return 0;
    // For example, E0 80 80 would spell U+0000 in three bytes.
    if (b == 0xE0 && at(1) < 0xA0) return 0;   // overlong
    if (b == 0xED && at(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (left < 4 || !Continuation(at(1)) || !Continuation(at(2)) || !Continuation(at(3))) return 0;
    if (b == 0xF0 && at(1) < 0x90) return 0;   // overlong
    if (b == 0xF4 && at(1) >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

// For "a\xA9" with pos 2, the loop finds 'a' two bytes back. Its sequence length is 1, not 2, so
// the result is 1 and A9 stands alone. For C3 A9 with pos 2, the result is 0.
size_t Utf8PreviousChar(std::string_view s, size_t pos) {
  // A valid sequence ending exactly at `pos` starts at the nearest byte before it that is not a
  // continuation byte, at most four bytes back; otherwise the last byte stands alone.
  for (size_t back = 1; back <= 4 && back <= pos; ++back)
    if (!Continuation(static_cast<unsigned char>(s[pos - back])))
      return back == 1 || Utf8SequenceLength(s, pos - back) == back ? pos - back : pos - 1;
  return pos - 1;
}

// Only the last lead byte within three bytes decides the answer. For example, a string ending in
// E2 82 wants 3 bytes, has 2, and so gives 1. If the last three bytes are all continuation bytes,
// the result is 0.
size_t Utf8Missing(std::string_view s) {
  for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    const auto b = static_cast<unsigned char>(s[s.size() - back]);
    if (Continuation(b)) continue;
    const size_t want = b >= 0xF5 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 1;
    return want > back ? want - back : 0;
  }
  return 0;
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  // Utf8CharSize is at least 1, so the loop always advances, and a stray byte counts as one
  // character.
  for (size_t i = 0; i < s.size(); i += Utf8CharSize(s, i)) ++n;
  return n;
}

char32_t Utf8Decode(std::string_view s, size_t pos) {
  const auto at = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[pos + i])); };
  switch (Utf8SequenceLength(s, pos)) {
    case 1:
      return at(0);
    case 2:
      return (at(0) & 0x1F) << 6 | (at(1) & 0x3F);
    case 3:
      return (at(0) & 0x0F) << 12 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F);
    case 4:
      return (at(0) & 0x07) << 18 | (at(1) & 0x3F) << 12 | (at(2) & 0x3F) << 6 | (at(3) & 0x3F);
    default:
      // An invalid start decodes to U+FFFD. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      return 0xFFFD;
  }
}

// The code point's size picks the byte count. For example, 0xE9 is below 0x800, so it becomes C3
// A9.
void Utf8Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8FoldCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8SequenceLength(s, i);
    if (n == 0) {
      // A byte that cannot be decoded is copied unchanged, so no input byte is lost.
      out += s[i++];
      continue;
    }
    char32_t c = Utf8Decode(s, i);
    // Capitals A–Z, Latin-1 À–Þ except × (0xD7), Greek 0x391–0x3AB except 0x3A2 (which has no
    // letter), and Cyrillic А–Я all move up by 0x20. Cyrillic 0x400–0x40F moves up by 0x50, e.g. Ё
    // (0x401) becomes 0x451.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
      c += 0x20;
    else if (c >= 0x400 && c <= 0x40F)
      c += 0x50;
    Utf8Append(out, c);
    i += n;
  }
  return out;
}

// On a string shorter than three bytes, substr(0, 3) returns it whole, so the comparison simply
// fails.
std::string_view WithoutByteOrderMark(std::string_view s) { return s.substr(0, 3) == "\xEF\xBB\xBF" ? s.substr(3) : s; }

namespace {
enum class TCharKind : uint8_t { Blank, Break, Word, Mark };
TCharKind KindAt(std::string_view s, size_t pos) {
  const auto c = static_cast<unsigned char>(s[pos]);
  if (c == '\n' || c == '\r') return TCharKind::Break;
  if (c == ' ' || c == '\t') return TCharKind::Blank;
  // Every byte at or above 0x80 counts as a word byte, whether it is a lead, a continuation or a
  // stray byte, so multi-byte characters never split a word.
  if (c >= 0x80 || std::isalnum(c) || c == '_') return TCharKind::Word;
  return TCharKind::Mark;
}
}  // namespace

size_t NextWordStart(std::string_view s, size_t pos) {
  if (pos >= s.size()) return s.size();
  const TCharKind first = KindAt(s, pos);
  // CR LF is skipped as one break.
  if (first == TCharKind::Break) return pos + (s[pos] == '\r' && pos + 1 < s.size() && s[pos + 1] == '\n' ? 2 : 1);
  // In "ab  cd", starting from 0 this skips "ab" to 2 and then the blanks to 4.
  if (first != TCharKind::Blank)
    while (pos < s.size() && KindAt(s, pos) == first) pos += Utf8CharSize(s, pos);
  while (pos < s.size() && KindAt(s, pos) == TCharKind::Blank) ++pos;
  return pos;
}

size_t PreviousWordStart(std::string_view s, size_t pos) {
  pos = std::min(pos, s.size());
  while (pos > 0 && KindAt(s, pos - 1) == TCharKind::Blank) --pos;
  if (pos == 0) return 0;
  // Starting from the previous whole character means a multi-byte letter decides the kind. In "ab
  // cd" from 4, the blanks are skipped back to 2, then the word back to 0.
  const TCharKind kind = KindAt(s, Utf8PreviousChar(s, pos));
  if (kind == TCharKind::Break) return pos - (pos >= 2 && s[pos - 1] == '\n' && s[pos - 2] == '\r' ? 2 : 1);
  while (pos > 0) {
    const size_t before = Utf8PreviousChar(s, pos);
    if (KindAt(s, before) != kind) break;
    pos = before;
  }
  return pos;
}

std::pair<size_t, size_t> WordAround(std::string_view s, size_t pos) {
  pos = std::min(pos, s.size());
  const bool onText = pos < s.size() && s[pos] != '\r' && s[pos] != '\n';
  // Starting just past the character at `pos` makes PreviousWordStart land on the start of the run
  // that holds `pos`. For "ab cd" at 1, first is 0 and NextWordStart gives 3, so the trailing
  // blank is selected too.
  const size_t first = PreviousWordStart(s, onText ? pos + Utf8CharSize(s, pos) : pos);
  // An empty line (or a click before a line break with no word before it) selects nothing.
  if (first < s.size() && (s[first] == '\r' || s[first] == '\n')) return {pos, pos};
  return {first, NextWordStart(s, first)};
}

}  // namespace kel
