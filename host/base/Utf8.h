// Text on this system is UTF-8 held in byte strings. These helpers find the characters in such
// a string without changing it: a valid UTF-8 sequence is one character, and every byte that is
// not part of one counts as a character of its own, so that nothing is ever lost or split.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kel {

// Length (2 to 4) of the valid multi-byte sequence that starts at `pos`, 1 for an ASCII byte,
// 0 when the byte at `pos` does not start a valid sequence (overlong forms, surrogates and code
// points past U+10FFFF are not valid).
size_t Utf8SequenceLength(std::string_view s, size_t pos);
// Bytes of the character at `pos` (at least 1).
inline size_t Utf8CharSize(std::string_view s, size_t pos) {
  const size_t n = Utf8SequenceLength(s, pos);
  return n ? n : 1;
}
// Start of the character that ends at `pos` (`pos` is a character boundary, above 0).
size_t Utf8PreviousChar(std::string_view s, size_t pos);
// Bytes still to come before the multi-byte sequence that `s` ends with is complete (0 when
// it ends with a whole character).
size_t Utf8Missing(std::string_view s);
// Number of characters.
size_t Utf8Length(std::string_view s);
// The code point of the valid sequence at `pos` (Utf8SequenceLength(s, pos) > 0).
char32_t Utf8Decode(std::string_view s, size_t pos);
// Appends code point `c` as UTF-8.
void Utf8Append(std::string& out, char32_t c);
// `s` without the UTF-8 byte order mark that some editors put at the start of a text file.
std::string_view WithoutByteOrderMark(std::string_view s);
// The lower-case form of one character for matching what a person types: ASCII, Latin-1,
// Greek and Cyrillic capitals; other characters (and invalid bytes) stay as they are.
std::string Utf8FoldCase(std::string_view s);
// Word-wise moves as an edit's Ctrl+Right and Ctrl+Left make them: the start of the next word
// after `pos` (or the end), and the start of the word before `pos` (or 0). Words are runs of
// letters, digits and non-ASCII characters; other marks form runs of their own; blanks and
// line breaks separate them. Both stop at a line break, as a line ends a word.
size_t NextWordStart(std::string_view s, size_t pos);
size_t PreviousWordStart(std::string_view s, size_t pos);
// The word a double-click at `pos` selects, as [first, second): from the start of the word
// holding the character at `pos` to where Ctrl+Right goes from there. A click on a line break or
// past the end takes the word before it.
std::pair<size_t, size_t> WordAround(std::string_view s, size_t pos);

}  // namespace kel
