/*
 * Small string, file and number helpers. Case changes and comparisons work on ASCII letters only.
 * EscapedText writes backslash escapes and ReadQuotedText reads them back. Files are read, and
 * their kind is told, through system calls. FormatFloat and StrToFloat use '.' as the decimal
 * point whatever the process locale, and Random draws from one shared generator that starts from a
 * fixed seed until it is reseeded.
 */
#include "host/base/SysUtils.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <sstream>

#include "host/base/Exceptions.h"
#include "host/base/ScopeGuard.h"
#include "host/base/Utf8.h"

namespace kel {

bool SameText(const std::string& a, const std::string& b) {
  // Lengths are compared first; then the bytes are compared after tolower, so "Name" matches
  // "NAME".
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string UpperCase(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string LowerCase(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts; an empty path gives false
  // without a system call.
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string NonFileKind(const std::string& path) {
  struct stat st {};
  // Returns an empty string for a regular file, and for a path that is empty or cannot be stat'ed.
  if (path.empty() || stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a named pipe (FIFO)";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  return "not a file";
}

std::string EscapedText(const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // Other control bytes and DEL become \x plus two lowercase hex digits, so byte 1 becomes
        // \x01. Bytes from 0x80 up pass through unchanged, and quotes are not escaped.
        if (u < 0x20 || u == 0x7f)
          out += std::string("\\x") + hex[u >> 4] + hex[u & 15];
        else
          out += c;
    }
  }
  return out;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Reads the quoted text whose opening quote is at `open`. On success, Text holds the unescaped
// bytes and End is the index after the closing quote: in `x "a\tb" y` with open 2, Text is a, tab,
// b and End is 8. On a fault, FaultAt is the backslash of a bad escape, or the line's length when
// the quote never closes.
TQuotedText ReadQuotedText(std::string_view line, size_t open) {
  TQuotedText q;
  auto fault = [&q](std::string why, size_t at) {
    q.Fault = std::move(why);
    q.FaultAt = at;
    return q;
  };
  auto unterminated = [&](size_t at) {
    q.Unterminated = true;
    return fault("no closing quote", at);
  };
  size_t i = open + 1;
  for (;;) {
    if (i >= line.size()) return unterminated(i);
    const size_t at = i;
    const char d = line[i++];
    if (d == '"') break;
    if (d != '\\') {
      q.Text += d;
      continue;
    }
    if (i >= line.size()) return unterminated(i);
    const char e = line[i++];
    switch (e) {
      case 'n':
        q.Text += '\n';
        break;
      case 't':
        q.Text += '\t';
        break;
      case 'r':
        q.Text += '\r';
        break;
      case '"':
      case '\\':
        q.Text += e;
        break;
      case 'x': {
        const int high = i < line.size() ? HexDigit(line[i]) : -1;
        const int low = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
        // Both digits must be present, so "\x4" at the end of the line is a fault rather than a
        // one-digit escape.
        if (high < 0 || low < 0) return fault("\\x needs two hex digits", at);
        q.Text += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return fault("unknown escape \\" + EscapedText(std::string(1, e)), at);
    }
  }
  q.End = i;
  return q;
}

std::string ReadAllBytes(std::istream& in) {
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

std::string Shortened(const std::string& s, size_t limit) {
  size_t end = 0;
  // Counts characters, not bytes, by stepping with Utf8CharSize. With limit 3, "abcdef" becomes
  // "abc" plus the ellipsis, while a text of at most 3 characters comes back whole.
  for (size_t chars = 0; end < s.size() && chars < limit; ++chars) end += Utf8CharSize(s, end);
  if (end >= s.size()) return s;
  return s.substr(0, end) + "\xE2\x80\xA6";  // …
}

std::string ReadFileBytes(const std::string& path) {
  auto fail = [&](const std::string& why) -> std::string {
    throw EInOutError("cannot read " + EscapedText(path) + ": " + why);
  };
  // Checked before open, so a folder gets its own message instead of a read error.
  if (DirectoryExists(path)) fail("it is a folder");
  // Read with the system's calls: a C++ file stream would set up the standard library's locale,
  // half a megabyte more of the program, for the first file it reads.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(std::strerror(errno));
  TScopeGuard close([fd] { ::close(fd); });
  std::string bytes;
  char block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    // A read interrupted by a signal is retried; any other error ends in EInOutError naming the
    // path.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("read error");
    if (n == 0) break;
    bytes.append(block, static_cast<size_t>(n));
  }
  return bytes;
}

void WipeSecret(std::string& s) {
  // explicit_bzero: stores the compiler may not drop, though the string is about to change.
  explicit_bzero(s.data(), s.capacity());
  s.clear();
}

std::string IntToStr(long long v) { return std::to_string(v); }

// Formats by a pattern of '0' (a digit that is always shown), '#' (a digit shown only when
// needed), '.' and ','. Text before the first digit sign and after the last one is copied as it
// is. For example, "#,##0.0#" with 1234.5 means one to two decimals, at least one integer digit
// and thousands commas, giving "1,234.5".
std::string FormatFloat(const std::string& format, double value) {
  // Split the pattern into its number part and the literal text around it.
  size_t first = format.find_first_of("0#"), last = format.find_last_of("0#");
  // A pattern with no digit sign is returned unchanged.
  if (first == std::string::npos) return format;
  const std::string prefix = format.substr(0, first), suffix = format.substr(last + 1);
  const std::string number = format.substr(first, last - first + 1);
  const size_t dot = number.find('.');
  const std::string intPart = number.substr(0, dot);
  const std::string fracPart = dot == std::string::npos ? "" : number.substr(dot + 1);
  const int minFrac = static_cast<int>(std::count(fracPart.begin(), fracPart.end(), '0'));
  const int maxFrac = static_cast<int>(fracPart.size());
  const int minInt = static_cast<int>(std::count(intPart.begin(), intPart.end(), '0'));
  const bool thousands = intPart.find(',') != std::string::npos;

  // to_chars, not printf: the process locale (which a toolkit may set from the environment)
  // must not turn the decimal point into a comma.
  std::string digits(330 + static_cast<size_t>(maxFrac), '\0');
  auto [end, ec] =
      std::to_chars(digits.data(), digits.data() + digits.size(), std::fabs(value), std::chars_format::fixed, maxFrac);
  digits.resize(ec == std::errc() ? static_cast<size_t>(end - digits.data()) : 0);
  std::string ip = digits.substr(0, digits.find('.'));
  std::string fp = maxFrac ? digits.substr(digits.find('.') + 1) : "";
  while (static_cast<int>(fp.size()) > minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
  while (static_cast<int>(ip.size()) < minInt) ip = "0" + ip;
  // With no '0' before the point, a zero integer part vanishes, so "#.00" formats 0.5 as ".50".
  if (minInt == 0 && ip == "0") ip.clear();
  if (thousands)
    for (int i = static_cast<int>(ip.size()) - 3; i > 0; i -= 3) ip.insert(static_cast<size_t>(i), ",");
  std::string out = ip + (fp.empty() ? "" : "." + fp);
  // The sign is added only when a nonzero digit is shown, so -0.001 with "0.0" gives "0.0", not
  // "-0.0".
  const bool negative = value < 0 && out.find_first_not_of("0.,") != std::string::npos;
  return prefix + (negative ? "-" : "") + out + suffix;
}

// Accepts ',' as the decimal point and one leading '+'. The input "+-1", trailing text, an empty
// string and values that are not finite, "inf" included, all raise EConvertError.
double StrToFloat(const std::string& s) {
  std::string t = Trim(s);
  for (char& c : t)
    if (c == ',') c = '.';
  if (t.empty()) throw EConvertError("'" + EscapedText(s) + "' is not a valid floating point value");
  // from_chars reads '.' whatever the process locale says; it takes no leading '+'.
  const char* first = t.data() + (t[0] == '+' ? 1 : 0);
  const char* last = t.data() + t.size();
  double v = 0;
  auto [end, ec] = std::from_chars(first, last, v);
  if (first == last || (*first == '-' && t[0] == '+') || ec != std::errc() || end != last || !std::isfinite(v))
    throw EConvertError("'" + EscapedText(s) + "' is not a valid floating point value");
  return v;
}

namespace {
std::mt19937& Engine() {
  // A fixed starting seed makes the sequence repeat from run to run until Randomize or RandSeed
  // reseeds it.
  static std::mt19937 engine(12345);
  return engine;
}
}  // namespace

void Randomize() { Engine().seed(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())); }

void RandSeed(unsigned seed) { Engine().seed(seed); }

int Random(int range) {
  // A range of zero or less gives 0; otherwise the result lies in 0..range-1, so Random(6) gives 0
  // to 5.
  if (range <= 0) return 0;
  return std::uniform_int_distribution<int>(0, range - 1)(Engine());
}

}  // namespace kel
