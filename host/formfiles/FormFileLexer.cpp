/*
 * Turns the text of a form file into typed values. TFormLexer reads one character at a time
 * through Next, which keeps the line and column that every error reports. Value dispatches on the
 * first character to strings, numbers, identifiers, sets, string lists or binary blocks. Every
 * malformed input throws EFormFileError through Fail, usually at the position where the bad token
 * starts. Strings join quoted pieces, #codes and '+'-continued pieces; numbers are length-capped
 * and then converted with from_chars; binary data is pairs of hex digits.
 */
#include "host/formfiles/FormFileLexer.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "host/base/Exceptions.h"
#include "host/base/Utf8.h"
#include "host/objects/TypeInfo.h"

namespace kel::formfile {

namespace {

// Keeps a hostile number from costing more than a glance.
constexpr size_t kMaxNumberLength = 400;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Returns -1 for a non-hex character, so callers use the same call both to test a digit and to
// read its value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Always throws, so code after a Fail call runs only when its check passed.
void Fail(const std::string& what, TTextPos at) { throw EFormFileError(what, at.Line, at.Column); }

// Printable ASCII is quoted, anything else is a byte code: tab gives "#9" and the UTF-8 lead byte
// 0xC3 gives "#195", because the char is read as unsigned.
std::string Shown(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 32 && u < 127) return std::string("'") + c + "'";
  return "#" + std::to_string(u);
}

// ASCII letters and '_' only, so any non-ASCII byte ends an identifier.
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || IsDigit(c); }

// With secret set the identifier's text is withheld and only its byte count is given, e.g. "an
// identifier of 6 characters (not shown)".
std::string TValue::KindName(bool secret) const {
  switch (Kind) {
    case Int:
      return "an integer";
    case Float:
      return "a floating-point number";
    case String:
      return "a string";
    case Ident:
      if (secret) return "an identifier of " + std::to_string(Text.size()) + " characters (not shown)";
      return "the identifier " + Text;
    case Set:
      return "a set";
    case List:
      return "a list of strings";
    case Binary:
      return "binary data";
  }
  return "a value";
}

// Columns count bytes, so a two-byte UTF-8 character moves the column on by two, and '\r' counts
// as a column.
char TFormLexer::Next() {
  char c = FText[FAt++];
  if (c == '\n')
    ++FPos.Line, FPos.Column = 1;
  else
    ++FPos.Column;
  return c;
}

// SkipBlanks stays on the current line; SkipSpace below also crosses newlines.
void TFormLexer::SkipBlanks() {
  while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r')) Next();
}

void TFormLexer::SkipSpace() {
  while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n')) Next();
}

// The end of the text counts as a line end, so a last line with no newline is accepted.
void TFormLexer::ExpectLineEnd(const char* after) {
  SkipBlanks();
  if (AtEnd()) return;
  if (Peek() != '\n') Fail(std::string("unexpected ") + Shown(Peek()) + " after " + after, Pos());
  Next();
}

// Fails before reading anything unless the first character can start an identifier; digits are
// allowed only after it.
std::string TFormLexer::Ident(const char* expected) {
  if (!IsIdentStart(Peek())) Fail(std::string(expected) + " expected" + Found(), Pos());
  std::string out;
  while (!AtEnd() && IsIdentChar(Peek())) out += Next();
  return out;
}

// Counts UTF-8 characters up to the newline, not counting trailing '\r's: "ab\r\r\n" gives 2.
size_t TFormLexer::RestOfLineLength() const {
  size_t end = FText.find('\n', FAt);
  if (end == std::string::npos) end = FText.size();
  while (end > FAt && FText[end - 1] == '\r') --end;
  return Utf8Length(std::string_view(FText).substr(FAt, end - FAt));
}

// A fragment appended to "... expected" messages.
std::string TFormLexer::Found() const { return AtEnd() ? " but the text ends" : ", found " + Shown(Peek()); }

TValue TFormLexer::Value() {
  TValue v;
  v.Pos = Pos();
  char c = Peek();
  if (AtEnd()) Fail("value expected but the line ends", Pos());
  // A sign or '$' also starts a number, so "-12", "+INF" and "$1F" all reach Number.
  if (c == '\'' || c == '#') {
    v.Kind = TValue::String;
    v.Text = String();
  } else if (IsDigit(c) || c == '-' || c == '+' || c == '$') {
    Number(v);
  } else if (IsIdentStart(c)) {
    v.Kind = TValue::Ident;
    v.Text = Ident("identifier");
  } else if (c == '[') {
    SetValue(v);
  } else if (c == '(') {
    ListValue(v);
  } else if (c == '{') {
    BinaryValue(v);
  } else {
    Fail("value expected, found " + Shown(c), Pos());
  }
  // A value must not run straight into identifier characters: "12abc" fails at 'a', and "1e" fails
  // at 'e' because Number did not take it as an exponent.
  if (!AtEnd() && IsIdentChar(Peek())) Fail("unexpected " + Shown(Peek()) + " in a value", Pos());
  return v;
}

// Adjacent pieces join even without '+': 'a'#13'b' is one string of three characters.
std::string TFormLexer::String() {
  std::string out;
  for (;;) {
    if (Peek() == '\'') {
      TTextPos start = Pos();
      Next();
      for (;;) {
        // Strings cannot cross a line, and the error points at the opening quote.
        if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail("unterminated string", start);
        char c = Next();
        // A doubled quote is one literal quote, so 'it''s' reads as it's.
        if (c == '\'') {
          if (Peek() != '\'') break;
          Next();
        }
        out += c;
      }
    } else if (Peek() == '#') {
      TTextPos start = Pos();
      Next();
      // "#$41" reads the code in hex and "#65" in decimal.
      const bool hex = Peek() == '$';
      if (hex) Next();
      auto digit = [&] { return hex ? HexValue(Peek()) : IsDigit(Peek()) ? Peek() - '0' : -1; };
      int code = 0;
      bool any = false;
      for (; digit() >= 0; any = true) {
        code = code * (hex ? 16 : 10) + digit();
        Next();
        // Checked after each digit, so "#256" fails on its third digit, while leading zeros such
        // as "#0065" are accepted.
        if (code > 255) Fail("character code out of range (0 to 255)", start);
      }
      if (!any) Fail("character code expected after '#'", Pos());
      // Codes 128 to 255 become a single raw byte, not a UTF-8 sequence.
      out += static_cast<char>(code);
    } else {
      break;
    }
    // A '+' joins the next piece, possibly on a following line.
    if (Peek() != '\'' && Peek() != '#') {
      // The position is saved so that blanks before something other than '+' are handed back to
      // the caller unread.
      const size_t save = FAt;
      const TTextPos savePos = FPos;
      SkipBlanks();
      if (Peek() != '+') {
        FAt = save, FPos = savePos;
        break;
      }
      Next();
      // After '+' the next piece may start on a following line.
      SkipSpace();
      if (Peek() != '\'' && Peek() != '#') Fail("string expected after '+'" + Found(), Pos());
    }
  }
  return out;
}

void TFormLexer::Number(TValue& v) {
  TTextPos start = Pos();
  size_t begin = FAt;
  bool negative = false;
  // Records the sign; negative is set only by '-'.
  if (Peek() == '-' || Peek() == '+') negative = Next() == '-';
  // Value sends a bare letter to Ident, so INF is read as a number only with a sign, in any letter
  // case.
  if (IsIdentStart(Peek())) {
    // -INF and +INF
    std::string word = Ident("number");
    if (!SameText(word, "INF")) Fail("number expected", start);
    v.Kind = TValue::Float;
    v.FloatValue = negative ? -HUGE_VAL : HUGE_VAL;
    return;
  }
  if (Peek() == '$') {
    Next();
    if (HexValue(Peek()) < 0) Fail("hexadecimal digits expected after '$'", Pos());
    uint64_t value = 0;
    while (HexValue(Peek()) >= 0) {
      // Checked before the shift, because a value above UINT64_MAX >> 4 would lose high bits when
      // multiplied by 16.
      if (value > (UINT64_MAX >> 4)) Fail("number too large", start);
      value = value * 16 + static_cast<uint64_t>(HexValue(Next()));
    }
    // Hexadecimal is a bit pattern: $FFFFFFFF is a 32-bit -1 only where the property says so.
    if (value > static_cast<uint64_t>(INT64_MAX) && !(negative && value == uint64_t{1} << 63))
      Fail("number too large", start);
    v.Kind = TValue::Int;
    v.Hex = true;
    // The unsigned subtraction wraps: -$10 gives 2^64 - 16, which converts to -16, and
    // -$8000000000000000 gives INT64_MIN.
    v.IntValue = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
    return;
  }
  if (!IsDigit(Peek())) Fail("digit expected" + Found(), Pos());
  while (IsDigit(Peek())) Next();
  bool isFloat = false;
  // A '.' counts only when a digit follows, so "1." ends the number at 1 and leaves the '.' to the
  // caller.
  if (Peek() == '.' && IsDigit(Peek(1))) {
    isFloat = true;
    Next();
    while (IsDigit(Peek())) Next();
  }
  // An exponent also makes a float without a point: "1e5" is 100000.0, while "1e" or "1e+" is left
  // as the integer 1.
  if ((Peek() == 'e' || Peek() == 'E') &&
      (IsDigit(Peek(1)) || ((Peek(1) == '-' || Peek(1) == '+') && IsDigit(Peek(2))))) {
    isFloat = true;
    Next();
    if (Peek() == '-' || Peek() == '+') Next();
    while (IsDigit(Peek())) Next();
  }
  // Checked after scanning and including the sign and exponent, so from_chars never gets more than
  // 400 characters.
  if (FAt - begin > kMaxNumberLength) Fail("number too long", start);
  // from_chars takes no leading '+'.
  const char* first = FText.data() + begin + (FText[begin] == '+' ? 1 : 0);
  const char* last = FText.data() + FAt;
  if (isFloat) {
    v.Kind = TValue::Float;
    auto [end, ec] = std::from_chars(first, last, v.FloatValue);
    // Out-of-range floats such as 1e999 fail rather than turning into infinity; infinity comes
    // only from ±INF.
    if (ec == std::errc::result_out_of_range) Fail("number out of range", start);
    if (ec != std::errc() || end != last) Fail("malformed number", start);
  } else {
    v.Kind = TValue::Int;
    // Integers must fit int64, so 9223372036854775808 fails as too large.
    auto [end, ec] = std::from_chars(first, last, v.IntValue);
    if (ec == std::errc::result_out_of_range) Fail("number too large", start);
    if (ec != std::errc() || end != last) Fail("malformed number", start);
  }
}

// Members are identifiers separated by commas, and whitespace including newlines is allowed around
// them; "[]" gives no items, "[a,]" fails at "set member expected", and duplicates are kept.
void TFormLexer::SetValue(TValue& v) {
  v.Kind = TValue::Set;
  Next();  // [
  SkipSpace();
  if (Peek() == ']') return (void)Next();
  for (;;) {
    TTextPos at = Pos();
    v.Items.emplace_back(Ident("set member"), at);
    SkipSpace();
    if (Peek() == ']') return (void)Next();
    if (Peek() != ',') Fail("',' or ']' expected" + Found(), Pos());
    Next();
    SkipSpace();
  }
}

// Items are separated only by whitespace, not commas: ('a' 'b') gives two items, while ('a'#13)
// gives one.
void TFormLexer::ListValue(TValue& v) {
  v.Kind = TValue::List;
  Next();  // (
  SkipSpace();
  while (Peek() != ')') {
    if (AtEnd()) Fail("')' expected but the text ends", Pos());
    if (Peek() != '\'' && Peek() != '#') Fail("string or ')' expected" + Found(), Pos());
    TTextPos at = Pos();
    v.Items.emplace_back(String(), at);
    SkipSpace();
  }
  Next();
}

// pending holds the high nibble, or -1 when none is waiting; whitespace may fall between any two
// digits, so "{0 A 1F}" gives the bytes 0x0A and 0x1F.
void TFormLexer::BinaryValue(TValue& v) {
  v.Kind = TValue::Binary;
  TTextPos start = Pos();
  Next();  // {
  int pending = -1;
  for (;;) {
    SkipSpace();
    if (AtEnd()) Fail("unterminated binary data", start);
    char c = Peek();
    if (c == '}') {
      // An odd digit count is caught only at the closing brace and reported there.
      if (pending >= 0) Fail("odd number of hexadecimal digits", Pos());
      Next();
      return;
    }
    int h = HexValue(c);
    if (h < 0) Fail("hexadecimal digit expected, found " + Shown(c), Pos());
    Next();
    if (pending < 0) {
      pending = h;
    } else {
      v.Bytes.push_back(static_cast<uint8_t>(pending * 16 + h));
      pending = -1;
    }
  }
}

}  // namespace kel::formfile
