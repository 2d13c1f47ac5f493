// Run-time helpers the dialogs call.
#pragma once
#include <string>

namespace kel {

std::string UpperCase(const std::string& s);  // a..z only; other bytes unchanged
std::string LowerCase(const std::string& s);  // A..Z only
std::string Trim(const std::string& s);
bool SameText(const std::string& a, const std::string& b);  // equal but for the case of a..z
// Text as a message quotes it: a backslash, NUL and the other control bytes written as escapes
// (\\, \n, \t, \r, \xHH, as in scripts), so that every byte shows and nothing cuts the message short.
std::string EscapedText(const std::string& s);
bool FileExists(const std::string& path);  // a regular file (not a folder)
bool DirectoryExists(const std::string& path);
// The whole file as bytes. EInOutError "cannot read PATH: why" for a folder (which would
// otherwise read as an empty file), a missing or unreadable file, or a failed read.
std::string ReadFileBytes(const std::string& path);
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
