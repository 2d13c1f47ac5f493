// The form-file lexer: values as written in the text, with the line and column of each piece.
// Internal to the form-file code.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kel::formfile {

// 1-based, in bytes.
struct TTextPos {
  int Line = 1, Column = 1;
};

// Raises EFormFileError at `at`.
[[noreturn]] void Fail(const std::string& what, TTextPos at);
// How a character looks in an error message.
std::string Shown(char c);
bool IsIdentStart(char c);
bool IsIdentChar(char c);

// A value as parsed, before it meets a property.
struct TValue {
  enum Kind { Int, Float, String, Ident, Set, List, Binary } Kind = Int;
  TTextPos Pos;
  int64_t IntValue = 0;
  bool Hex = false;  // written as $hex: a bit pattern
  double FloatValue = 0;
  std::string Text;                                     // String and Ident
  std::vector<std::pair<std::string, TTextPos>> Items;  // Set members, List strings
  std::vector<uint8_t> Bytes;

  // "an integer", "the identifier X"; for a secret's value, the kind and length only.
  std::string KindName(bool secret = false) const;
};

// Reads the text piece by piece, keeping the position. `text` must outlive the lexer.
class TFormLexer {
 public:
  // A byte order mark at the start is skipped: columns count from after it, as editors show them.
  explicit TFormLexer(const std::string& text) : FText(text), FAt(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0) {}

  bool AtEnd() const { return FAt >= FText.size(); }
  char Peek(size_t ahead = 0) const { return FAt + ahead < FText.size() ? FText[FAt + ahead] : '\0'; }
  TTextPos Pos() const { return FPos; }
  char Next();

  // Spaces and tabs (and the CR of a CR LF) within a line.
  void SkipBlanks();
  // Blanks and line breaks.
  void SkipSpace();
  // The rest of the line must be empty.
  void ExpectLineEnd(const char* after);
  // An identifier; `expected` names it in the error when there is none.
  std::string Ident(const char* expected);
  // ", found 'x'" or " but the text ends", for error messages.
  std::string Found() const;
  // The characters from here to the end of the line.
  size_t RestOfLineLength() const;

  TValue Value();
  // 'quoted' pieces (with '' for a quote) and #N character codes, run together; a '+' at the end
  // of a line continues the string on the next.
  std::string String();

 private:
  void Number(TValue& v);
  void SetValue(TValue& v);
  void ListValue(TValue& v);
  void BinaryValue(TValue& v);

  const std::string& FText;
  size_t FAt;
  TTextPos FPos;
};

}  // namespace kel::formfile
