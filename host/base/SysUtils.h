// Run-time helpers the dialogs call.
#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kel {

std::string UpperCase(const std::string& s);  // a..z only; other bytes unchanged
std::string LowerCase(const std::string& s);  // A..Z only
std::string Trim(const std::string& s);
bool SameText(const std::string& a, const std::string& b);  // equal but for the case of a..z
// Text as a message quotes it: a backslash, NUL and the other control bytes written as escapes
// (\\, \n, \t, \r, \xHH, as in scripts), so that every byte shows and nothing cuts the message short.
std::string EscapedText(const std::string& s);
// A double-quoted text of a script or a language module, its opening quote at line[open]. Its
// escapes are those EscapedText writes and \" (a quote); any other is refused. On success End is
// just past the closing quote; otherwise Fault says why (Unterminated when the line ends first)
// and FaultAt where.
struct TQuotedText {
  std::string Text;
  size_t End = 0;
  std::string Fault;
  size_t FaultAt = 0;
  bool Unterminated = false;
};
TQuotedText ReadQuotedText(std::string_view line, size_t open);
// `s` cut after `limit` characters with an ellipsis, so that a huge input makes a small message.
std::string Shortened(const std::string& s, size_t limit = 80);
// Outside input as a message quotes it: shortened and escaped.
inline std::string BriefText(const std::string& s) { return EscapedText(Shortened(s)); }
bool FileExists(const std::string& path);  // a regular file (not a folder)
bool DirectoryExists(const std::string& path);
// What a name is when it is no regular file, for messages: "a folder", "a named pipe (FIFO)",
// "a socket", "a device"; "" for a regular file or a name that does not exist.
std::string NonFileKind(const std::string& path);
// The whole file as bytes. EInOutError "cannot read PATH: why" for a folder (which would
// otherwise read as an empty file), a missing or unreadable file, or a failed read.
std::string ReadFileBytes(const std::string& path);
// What is left of a stream, as bytes.
std::string ReadAllBytes(std::istream& in);
// Overwrites the string's whole buffer with zeros, in a way the compiler keeps, and empties it.
void WipeSecret(std::string& s);
std::string IntToStr(long long v);
// Formats with a pattern of '0' (digit), '#' (optional digit), '.', ',' (thousands) and literal
// text, e.g. "0.00" gives 12.50.
std::string FormatFloat(const std::string& format, double value);
// Parses a decimal number (with '.' or ','); EConvertError when the text is not one.
double StrToFloat(const std::string& s);
void Randomize();
int Random(int range);  // 0 <= result < range; 0 when range <= 0
void RandSeed(unsigned seed);

}  // namespace kel
