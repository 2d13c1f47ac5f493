/*
 * Reads and writes a text form format for a component tree: `object Name: Class` blocks hold `Prop
 * = value` lines and nested blocks, each closed by `end`. TReader turns the text into TValue
 * items, Resolve follows a dotted name through nested objects to a TTarget, and Apply checks the
 * value against the property's kind before calling its setter. Values that name a component are
 * queued until every component exists. TComponentReader runs this over a whole block, marks each
 * component as loading, resolves the queued names, then calls Loaded in reading order, and on
 * failure clears loading and frees the children it created. TComponentWriter goes the other way,
 * and SetPropertyText and PropertyValueText reuse the same pieces for one property given as text.
 */
#include "host/FormFiles.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <system_error>

#include "host/Graphics.h"
#include "host/Strings.h"

namespace kel {

namespace {

// Limits that keep hostile input from exhausting the stack or the patience of the reader.
constexpr int kMaxObjectDepth = 32;   // nested object blocks
// Also caps how many nested objects the writer descends into, so both directions stop at 16
// levels.
constexpr int kMaxPathDepth = 16;     // segments of a dotted name, levels of nested objects
// Counted over the whole number text, sign, point and exponent included, after it has been
// scanned.
constexpr size_t kMaxNumberLength = 400;

struct TTextPos {
  int Line = 1, Column = 1;
};

// All parse errors go through here; Guarded rethrows EFormFileError untouched, so the innermost
// position survives.
[[noreturn]] void Fail(const std::string& what, TTextPos at) { throw EFormFileError(what, at.Line, at.Column); }

// ASCII only: bytes above 127 never start or continue an identifier, so they fail as unexpected
// characters.
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// ASCII-only lowercasing, used to make FNames compare child names without regard to case.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}
// Returns -1 for anything else, including the '\0' that Peek gives past the end, so loops of the
// form `while (HexValue(Peek()) >= 0)` stop at the end of the text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// How a character looks in an error message.
std::string Shown(char c) {
  // Converted to unsigned so that bytes above 127 print as #128 to #255 rather than as negative
  // codes; a tab shows as #9.
  auto u = static_cast<unsigned char>(c);
  if (u >= 32 && u < 127) return std::string("'") + c + "'";
  return "#" + std::to_string(u);
}

// ---------------------------------------------------------------------------------------------
// Values as parsed, before they meet a property.

struct TValue {
  // Only the fields that match Kind are filled; the others keep their defaults.
  enum Kind { Int, Float, String, Ident, Set, List, Binary } Kind = Int;
  TTextPos Pos;
  int64_t IntValue = 0;
  // Set only by the '$' branch of Number; Apply uses it to fold 32-bit patterns into negative
  // Integers.
  bool Hex = false;  // written as $hex: a bit pattern
  double FloatValue = 0;
  std::string Text;  // String and Ident
  // Each member keeps its own position, so an unknown set member is reported where it stands.
  std::vector<std::pair<std::string, TTextPos>> Items;  // Set members, List strings
  // Filled only for Binary, two hex digits per byte.
  std::vector<uint8_t> Bytes;

  // Supplies the "found ..." part of type-mismatch errors.
  std::string KindName() const {
    switch (Kind) {
      case Int: return "an integer";
      case Float: return "a floating-point number";
      case String: return "a string";
      case Ident: return "the identifier " + Text;
      case Set: return "a set";
      case List: return "a list of strings";
      case Binary: return "binary data";
    }
    return "a value";
  }
};

// A hand-written reader over the text that keeps line and column (1-based, in bytes).
class TReader {
 public:
  // Only a reference to the text is kept, so the string passed in must outlive the reader.
  explicit TReader(const std::string& text) : FText(text) {}

  bool AtEnd() const { return FAt >= FText.size(); }
  // Gives '\0' past the end, which no character test accepts, so most lookahead needs no separate
  // end check.
  char Peek(size_t ahead = 0) const { return FAt + ahead < FText.size() ? FText[FAt + ahead] : '\0'; }
  TTextPos Pos() const { return FPos; }
  // Does no end check, so callers must know a character is there; Column counts bytes, so a
  // multi-byte character advances it more than once.
  char Next() {
    char c = FText[FAt++];
    if (c == '\n')
      ++FPos.Line, FPos.Column = 1;
    else
      ++FPos.Column;
    return c;
  }

  // Spaces and tabs (and the CR of a CR LF) within a line.
  void SkipBlanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r')) Next();
  }
  // Blanks and line breaks.
  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n')) Next();
  }
  // The rest of the line must be empty.
  void ExpectLineEnd(const char* after) {
    // Running out of text counts as a line end, so the last line needs no final newline.
    SkipBlanks();
    if (AtEnd()) return;
    // Anything other than blanks before the newline fails, so one line holds one header, property
    // or 'end'.
    if (Peek() != '\n') Fail(std::string("unexpected ") + Shown(Peek()) + " after " + after, Pos());
    Next();
  }

  // Fails at the first character unless it can start an identifier, then takes the longest run of
  // identifier characters.
  std::string Ident(const char* expected) {
    if (!IsIdentStart(Peek())) Fail(std::string(expected) + " expected" + Found(), Pos());
    std::string out;
    while (!AtEnd() && IsIdentChar(Peek())) out += Next();
    return out;
  }

  std::string Found() const { return AtEnd() ? " but the text ends" : ", found " + Shown(Peek()); }

  // The first character chooses the kind of value; each branch leaves the reader just past the
  // value it read.
  TValue Value() {
    TValue v;
    v.Pos = Pos();
    char c = Peek();
    if (AtEnd()) Fail("value expected but the line ends", Pos());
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
    // An identifier character stuck to the value is refused, so `12abc` or `'a'b` fail instead of
    // being split into two tokens.
    if (!AtEnd() && IsIdentChar(Peek())) Fail("unexpected " + Shown(Peek()) + " in a value", Pos());
    return v;
  }

  // 'quoted' pieces (with '' for a quote) and #N character codes, run together; a '+' at the end
  // of a line continues the string on the next.
  std::string String() {
    std::string out;
    for (;;) {
      if (Peek() == '\'') {
        TTextPos start = Pos();
        Next();
        for (;;) {
          // A quoted piece may not span lines, CR included; longer text has to be joined with '+'.
          if (AtEnd() || Peek() == '\n' || Peek() == '\r') Fail("unterminated string", start);
          char c = Next();
          if (c == '\'') {
            // A doubled quote stands for one quote character, so `'it''s'` gives `it's`.
            if (Peek() != '\'') break;
            Next();
          }
          out += c;
        }
      } else if (Peek() == '#') {
        TTextPos start = Pos();
        Next();
        int64_t code = 0;
        bool any = false;
        if (Peek() == '$') {
          Next();
          while (HexValue(Peek()) >= 0) {
            code = code * 16 + HexValue(Next()), any = true;
            // Checked after each digit, so long runs fail before they can overflow: `#256` and
            // `#$100` both fail on their last digit.
            if (code > 255) Fail("character code out of range (0 to 255)", start);
          }
        } else {
          while (IsDigit(Peek())) {
            code = code * 10 + (Next() - '0'), any = true;
            if (code > 255) Fail("character code out of range (0 to 255)", start);
          }
        }
        if (!any) Fail("character code expected after '#'", Pos());
        // Codes 0 to 255 are stored as single bytes, so `#13#10` adds CR and LF.
        out += static_cast<char>(code);
      } else {
        break;
      }
      // A '+' joins the next piece, possibly on a following line.
      if (Peek() != '\'' && Peek() != '#') {
        size_t save = FAt;
        TTextPos savePos = FPos;
        SkipBlanks();
        if (Peek() != '+') {
          // With no '+', the position is restored, so the blanks stay for ExpectLineEnd or for the
          // caller.
          FAt = save, FPos = savePos;
          break;
        }
        Next();
        // After a '+', line breaks may come before the next piece.
        SkipSpace();
        if (Peek() != '\'' && Peek() != '#') Fail("string expected after '+'" + Found(), Pos());
      }
    }
    return out;
  }

  void Number(TValue& v) {
    TTextPos start = Pos();
    size_t begin = FAt;
    bool negative = false;
    // A leading '+' is accepted and only a '-' sets negative.
    if (Peek() == '-' || Peek() == '+') negative = Next() == '-';
    if (IsIdentStart(Peek())) {
      // -INF and +INF
      std::string word = Ident("number");
      // Only INF may follow a sign, so `-INF` and `+INF` work here; an unsigned INF or NAN arrives
      // as an identifier and is handled in Apply.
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
        // Tested before the multiply, because a value above UINT64_MAX >> 4 would lose its top
        // bits; a 17th significant hex digit fails.
        if (value > (UINT64_MAX >> 4)) Fail("number too large", start);
        value = value * 16 + static_cast<uint64_t>(HexValue(Next()));
      }
      // Hexadecimal is a bit pattern: $FFFFFFFF is a 32-bit -1 only where the property says so.
      if (value > static_cast<uint64_t>(INT64_MAX) && !(negative && value == uint64_t{1} << 63))
        Fail("number too large", start);
      v.Kind = TValue::Int;
      v.Hex = true;
      // The negation is done in unsigned arithmetic and then converted, so `-$10` becomes 2^64 -
      // 16 and then -16.
      v.IntValue = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
      return;
    }
    if (!IsDigit(Peek())) Fail("digit expected" + Found(), Pos());
    while (IsDigit(Peek())) Next();
    bool isFloat = false;
    // A point counts only when a digit follows it, so `1.` reads as the integer 1 and the point is
    // left behind.
    if (Peek() == '.' && IsDigit(Peek(1))) {
      isFloat = true;
      Next();
      while (IsDigit(Peek())) Next();
    }
    // An exponent counts only when a digit, or a sign and a digit, follows; `1e` leaves the 'e',
    // which Value then refuses as a stuck-on identifier character.
    if ((Peek() == 'e' || Peek() == 'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == '-' || Peek(1) == '+') && IsDigit(Peek(2))))) {
      isFloat = true;
      Next();
      if (Peek() == '-' || Peek() == '+') Next();
      while (IsDigit(Peek())) Next();
    }
    if (FAt - begin > kMaxNumberLength) Fail("number too long", start);
    std::string digits = FText.substr(begin, FAt - begin);
    // std::from_chars does not accept a leading '+' but does accept '-', so only the '+' is
    // dropped.
    if (digits[0] == '+') digits.erase(0, 1);
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    if (isFloat) {
      v.Kind = TValue::Float;
      auto [ptr, ec] = std::from_chars(first, last, v.FloatValue);
      // Values such as `1e999` that do not fit a double are reported as out of range.
      if (ec == std::errc::result_out_of_range) Fail("number out of range", start);
      if (ec != std::errc() || ptr != last) Fail("malformed number", start);
    } else {
      v.Kind = TValue::Int;
      auto [ptr, ec] = std::from_chars(first, last, v.IntValue);
      // Decimal text outside int64, for example 9223372036854775808, fails here; unlike hex,
      // decimal gets no bit-pattern reading.
      if (ec == std::errc::result_out_of_range) Fail("number too large", start);
      if (ec != std::errc() || ptr != last) Fail("malformed number", start);
    }
  }

  // Members are identifiers separated by commas, with blanks and line breaks allowed anywhere;
  // `[]` is empty, and a trailing comma fails because an identifier must follow it.
  void SetValue(TValue& v) {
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

  // Strings are separated only by blanks or line breaks, never commas, and the list may run over
  // several lines.
  void ListValue(TValue& v) {
    v.Kind = TValue::List;
    Next();  // (
    SkipSpace();
    while (Peek() != ')') {
      // Needed because Peek gives '\0' at the end, which is not ')', so the loop would otherwise
      // keep going.
      if (AtEnd()) Fail("')' expected but the text ends", Pos());
      if (Peek() != '\'' && Peek() != '#') Fail("string or ')' expected" + Found(), Pos());
      TTextPos at = Pos();
      v.Items.emplace_back(String(), at);
      SkipSpace();
    }
    Next();
  }

  // Whitespace is skipped before every digit and `pending` holds a half byte across it, so `{A B}`
  // gives one byte 0xAB and line breaks may fall anywhere.
  void BinaryValue(TValue& v) {
    v.Kind = TValue::Binary;
    TTextPos start = Pos();
    Next();  // {
    int pending = -1;
    for (;;) {
      SkipSpace();
      if (AtEnd()) Fail("unterminated binary data", start);
      char c = Peek();
      if (c == '}') {
        // A closing brace with a half byte pending fails, so `{ABC}` is refused.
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

 private:
  // The text itself is never copied.
  const std::string& FText;
  // Byte offset of the next character; String saves and restores it together with FPos, so the two
  // must always change together.
  size_t FAt = 0;
  TTextPos FPos;
};

// ---------------------------------------------------------------------------------------------
// Where a dotted name leads.

enum class TSpecial { None, StringsData, GraphicData, PictureData };

// Prop is set when the last name is a real property; Special is set when it names list or image
// data; Obj is the object that owns either one.
struct TTarget {
  TObject* Obj = nullptr;
  const TPropInfo* Prop = nullptr;  // null for the special data of a nested object
  TSpecial Special = TSpecial::None;
  // The property through which Obj was reached, so that whole values go through its setter.
  TObject* Holder = nullptr;
  // Set only after at least one nested step and always records the last step, so Deliver calls the
  // setter of the property one level up.
  const TPropInfo* HolderProp = nullptr;
};

// One name of a dotted path and the position it was written at.
struct TSegment {
  std::string Name;
  TTextPos Pos;
};

// Called only when no real property has that name; `Strings` applies to TStrings objects and
// `Data` to graphics and pictures, checked by dynamic type.
TSpecial SpecialOf(const TObject& obj, const std::string& name) {
  if (SameText(name, "Strings") && dynamic_cast<const TStrings*>(&obj)) return TSpecial::StringsData;
  if (SameText(name, "Data") && dynamic_cast<const TGraphic*>(&obj)) return TSpecial::GraphicData;
  if (SameText(name, "Data") && dynamic_cast<const TPicture*>(&obj)) return TSpecial::PictureData;
  return TSpecial::None;
}

// `unknown` reports a name that is not a property (form files and the command line differ).
template <class Unknown>
TTarget Resolve(TObject& root, const std::vector<TSegment>& path, Unknown unknown) {
  TTarget t;
  t.Obj = &root;
  // For `Font.Color`, Font must be a nested object property with an assigned object; that object
  // becomes Obj, the root becomes Holder, and Color is returned as Prop.
  for (size_t k = 0; k < path.size(); ++k) {
    const TSegment& seg = path[k];
    const bool last = k + 1 == path.size();
    const TPropInfo* p = t.Obj->ClassType().FindProperty(seg.Name);
    if (!p) {
      // Data names are honoured only as the last segment, so `Lines.Strings.X` fails as unknown.
      if (last)
        if (TSpecial s = SpecialOf(*t.Obj, seg.Name); s != TSpecial::None) {
          t.Special = s;
          return t;
        }
      // The callback may throw an error of its own; if it returns, Fail raises the generic one.
      unknown(*t.Obj, seg);
      Fail("unknown property " + seg.Name, seg.Pos);
    }
    if (last) {
      t.Prop = p;
      return t;
    }
    // Component references are not followed, so `Other.Caption` cannot reach into another
    // component.
    if (p->Kind != TTypeKind::Class || p->IsComponentRef())
      Fail(p->Name + " is not a nested object, so it has no " + path[k + 1].Name, path[k + 1].Pos);
    TObject* next = p->GetObj(*t.Obj);
    // A null nested object stops the walk, because there is nothing to set properties on.
    if (!next) Fail(p->Name + " is not assigned, so " + path[k + 1].Name + " cannot be set", path[k + 1].Pos);
    t.Holder = t.Obj, t.HolderProp = p;
    t.Obj = next;
  }
  return t;
}

// A value that names another component, applied once every component has been read.
struct TPendingRef {
  // Obj and Prop are the place to set once the name Name has been looked up; Pos is where the name
  // was written.
  TObject* Obj;
  const TPropInfo* Prop;
  std::string Name;
  TTextPos Pos;
};

// Runs a setter; anything it throws becomes a form-file error at the value.
template <class F>
void Guarded(const std::string& what, TTextPos at, F&& f) {
  // Errors of other types that do not derive from std::exception pass through with no position.
  try {
    f();
  } catch (const EFormFileError&) {
    throw;
  } catch (const std::exception& e) {
    Fail("cannot set " + what + ": " + e.what(), at);
  }
}

// Creates a graphic by class name: the registered classes and the built-in kinds.
std::unique_ptr<TGraphic> NewGraphic(const std::string& className) {
  // The registry is tried first, then TBitmap and TIcon matched by name without regard to case.
  const TClassInfo* info = FindClass(className);
  if (!info) {
    for (const TClassInfo* known : {&TBitmap::StaticClass(), &TIcon::StaticClass()})
      if (SameText(known->Name(), className)) info = known;
  }
  // Any name that is not a creatable graphic class gives null, and the caller turns that into its
  // own error.
  if (!info || !info->InheritsFrom(TGraphic::StaticClass()) || !info->CanCreate()) return nullptr;
  return std::unique_ptr<TGraphic>(static_cast<TGraphic*>(info->Create(nullptr)));
}

// Hands a freshly built object to the property that holds the target object: through the
// holder's setter when it has one (it copies), else by assigning in place.
void Deliver(const TTarget& t, TPersistent& fresh) {
  // The holder's setter receives the fresh object; with no holder or setter the target is assigned
  // from it in place.
  if (t.Holder && t.HolderProp && t.HolderProp->SetObj)
    t.HolderProp->SetObj(*t.Holder, &fresh);
  else
    static_cast<TPersistent*>(t.Obj)->Assign(&fresh);
}

void ApplySpecial(const TTarget& t, const TValue& v, const std::string& what) {
  switch (t.Special) {
    case TSpecial::StringsData: {
      if (v.Kind != TValue::List) Fail("a list of strings ('a' 'b') expected for " + what, v.Pos);
      Guarded(what, v.Pos, [&] {
        // The whole list is built apart and handed over at once, so the old strings are replaced
        // rather than added to.
        TStringList fresh;
        for (auto& [item, pos] : v.Items) fresh.Add(item);
        Deliver(t, fresh);
      });
      return;
    }
    case TSpecial::GraphicData: {
      if (v.Kind != TValue::Binary) Fail("binary data {...} expected for " + what, v.Pos);
      Guarded(what, v.Pos, [&] {
        // A new object of the target's own class decodes the bytes; it is freed when the lambda
        // ends, after Deliver has used it.
        std::unique_ptr<TObject> fresh(t.Obj->ClassType().Create(nullptr));
        auto* graphic = dynamic_cast<TGraphic*>(fresh.get());
        if (!graphic) throw EInvalidOperation("not a graphic");
        graphic->LoadFromBytes(v.Bytes);
        Deliver(t, *graphic);
      });
      return;
    }
    case TSpecial::PictureData: {
      if (v.Kind != TValue::Binary) Fail("binary data {...} expected for " + what, v.Pos);
      std::unique_ptr<TGraphic> graphic;
      size_t at = 0;
      // Layout: one length byte, the graphic's class name, then that graphic's own bytes; a length
      // byte of 6 followed by `Bitmap` puts the image data from index 7 on. `{}` leaves graphic
      // null and delivers an empty picture.
      if (!v.Bytes.empty()) {
        const size_t length = v.Bytes[0];
        // A zero length, or a name that runs past the data, fails before any object is created.
        if (length == 0 || 1 + length > v.Bytes.size())
          Fail("picture data must start with the graphic's class name", v.Pos);
        std::string className(v.Bytes.begin() + 1, v.Bytes.begin() + 1 + static_cast<std::ptrdiff_t>(length));
        graphic = NewGraphic(className);
        if (!graphic) Fail("unknown graphic class in picture data", v.Pos);
        at = 1 + length;
      }
      Guarded(what, v.Pos, [&] {
        // Decoding runs inside Guarded, so errors from the graphic's loader are reported at the
        // value.
        if (graphic) graphic->LoadFromBytes(std::vector<uint8_t>(v.Bytes.begin() + static_cast<std::ptrdiff_t>(at), v.Bytes.end()));
        TPicture fresh;
        fresh.SetGraphic(graphic.get());
        Deliver(t, fresh);
      });
      return;
    }
    case TSpecial::None: break;
  }
}

// Supplies the "expected" part of type-mismatch errors for each property kind.
std::string ExpectedFor(const TPropInfo& p) {
  switch (p.Kind) {
    case TTypeKind::Integer: return p.Idents ? "an integer or a colour name" : "an integer";
    case TTypeKind::Char: return "a character ('x' or #N)";
    case TTypeKind::Boolean: return "True or False";
    case TTypeKind::Enumeration: return "one of " + p.Enum->TypeName + "'s names";
    case TTypeKind::Set: return "a set [a, b]";
    case TTypeKind::Float: return "a number";
    case TTypeKind::String: return "a string";
    case TTypeKind::Class: return "a component name";
    case TTypeKind::Method: return "an event";
  }
  return "a value";
}

// Sets one property from a parsed value; component names are handed to `defer`.
template <class Defer>
void Apply(const TTarget& t, const TValue& v, const std::string& written, Defer defer) {
  // Data targets have no Prop, so their errors use the name as written, such as `Tips.Strings`.
  const std::string what = t.Prop ? t.Prop->Name : written;
  if (t.Special != TSpecial::None) return ApplySpecial(t, v, what);
  const TPropInfo& p = *t.Prop;
  // Fail never returns, so each kind's checks can call wrong() and carry on only when the value is
  // acceptable.
  auto wrong = [&] { Fail(ExpectedFor(p) + " expected for " + p.Name + ", found " + v.KindName(), v.Pos); };
  auto needSetter = [&](bool has) {
    if (!has) Fail(p.Name + " is read-only", v.Pos);
  };
  TObject& obj = *t.Obj;
  switch (p.Kind) {
    // Fail never returns, so this case cannot fall through into the Integer one.
    case TTypeKind::Method:
      Fail("events cannot be set from form files (" + p.Name + ")", v.Pos);
    case TTypeKind::Integer: {
      // ValueOf may overwrite this when the identifier names a constant, which lets a colour be
      // given by name.
      int64_t value = v.IntValue;
      if (v.Kind != TValue::Int && !(v.Kind == TValue::Ident && p.Idents && p.Idents->ValueOf(v.Text, value)))
        wrong();
      // $80000005 is the 32-bit pattern of a negative Integer (a system colour, say).
      if (v.Hex && value > p.MaxOrd && p.MaxOrd == INT32_MAX && value <= int64_t{UINT32_MAX})
        value -= int64_t{1} << 32;
      // The range is checked after folding, and before the setter check, so an out-of-range value
      // is reported even for a read-only property.
      if (value < p.MinOrd || value > p.MaxOrd)
        Fail(std::to_string(value) + " is out of range for " + p.Name + " (" + std::to_string(p.MinOrd) + " to " +
                 std::to_string(p.MaxOrd) + ")",
             v.Pos);
      needSetter(static_cast<bool>(p.SetOrd));
      return Guarded(what, v.Pos, [&] { p.SetOrd(obj, value); });
    }
    case TTypeKind::Char: {
      // Exactly one byte is needed, so `'A'` and `#65` both work, while `''` and `'ab'` get the
      // one-character message.
      if (v.Kind != TValue::String || v.Text.size() != 1) {
        if (v.Kind == TValue::String) Fail("exactly one character expected for " + p.Name, v.Pos);
        wrong();
      }
      needSetter(static_cast<bool>(p.SetOrd));
      return Guarded(what, v.Pos, [&] { p.SetOrd(obj, static_cast<unsigned char>(v.Text[0])); });
    }
    case TTypeKind::Boolean: {
      // Only the identifiers True and False in any case are accepted; 0 and 1 are refused.
      if (v.Kind != TValue::Ident || !(SameText(v.Text, "True") || SameText(v.Text, "False"))) wrong();
      needSetter(static_cast<bool>(p.SetOrd));
      return Guarded(what, v.Pos, [&] { p.SetOrd(obj, SameText(v.Text, "True") ? 1 : 0); });
    }
    case TTypeKind::Enumeration: {
      int64_t value = -1;
      if (v.Kind == TValue::Ident) {
        // A name is looked up in the enumeration, while an integer must lie from 0 to one less
        // than the number of names.
        value = p.Enum->IndexOf(v.Text);
        if (value < 0) Fail(v.Text + " is not a value of " + p.Enum->TypeName, v.Pos);
      } else if (v.Kind == TValue::Int) {
        value = v.IntValue;
        if (value < 0 || value >= static_cast<int64_t>(p.Enum->Names.size()))
          Fail(std::to_string(value) + " is out of range for " + p.Enum->TypeName, v.Pos);
      } else {
        wrong();
      }
      needSetter(static_cast<bool>(p.SetOrd));
      return Guarded(what, v.Pos, [&] { p.SetOrd(obj, value); });
    }
    // Each member sets the bit of its index: with b at index 1 and d at index 3, `[b, d]` gives
    // 0b1010 = 10. A repeated member just sets its bit again, and indexes of 64 or more are
    // refused.
    case TTypeKind::Set: {
      if (v.Kind != TValue::Set) wrong();
      uint64_t bits = 0;
      for (auto& [name, pos] : v.Items) {
        int index = p.Enum->IndexOf(name);
        if (index < 0 || index >= 64) Fail(name + " is not a value of " + p.Enum->TypeName, pos);
        bits |= uint64_t{1} << index;
      }
      needSetter(static_cast<bool>(p.SetOrd));
      return Guarded(what, v.Pos, [&] { p.SetOrd(obj, static_cast<int64_t>(bits)); });
    }
    // Integers are widened to double; INF and NAN arrive here as identifiers, while -INF has
    // already been read as a Float by Number.
    case TTypeKind::Float: {
      double value = 0;
      if (v.Kind == TValue::Float)
        value = v.FloatValue;
      else if (v.Kind == TValue::Int)
        value = static_cast<double>(v.IntValue);
      else if (v.Kind == TValue::Ident && SameText(v.Text, "INF"))
        value = HUGE_VAL;
      else if (v.Kind == TValue::Ident && SameText(v.Text, "NAN"))
        value = std::nan("");
      else
        wrong();
      needSetter(static_cast<bool>(p.SetFloat));
      return Guarded(what, v.Pos, [&] { p.SetFloat(obj, value); });
    }
    case TTypeKind::String: {
      if (v.Kind != TValue::String) wrong();
      needSetter(static_cast<bool>(p.SetStr));
      return Guarded(what, v.Pos, [&] { p.SetStr(obj, v.Text); });
    }
    case TTypeKind::Class: {
      // `nil` clears the reference at once; any other name goes to defer, so a reference may name
      // a component that appears later in the text.
      if (p.IsComponentRef()) {
        if (v.Kind != TValue::Ident) wrong();
        needSetter(static_cast<bool>(p.SetObj));
        if (SameText(v.Text, "nil")) return Guarded(what, v.Pos, [&] { p.SetObj(obj, nullptr); });
        return defer(TPendingRef{&obj, &p, v.Text, v.Pos});
      }
      // A whole list or image given for the property itself (Tips = ('a' 'b')) is its Strings or Data.
      if (TObject* nested = p.GetObj(obj); nested && (v.Kind == TValue::List || v.Kind == TValue::Binary))
        if (TSpecial s = SpecialOf(*nested, v.Kind == TValue::List ? "Strings" : "Data"); s != TSpecial::None) {
          TTarget inner;
          inner.Obj = nested, inner.Special = s, inner.Holder = &obj, inner.HolderProp = &p;
          return ApplySpecial(inner, v, p.Name);
        }
      // A nested object given any other kind of value has nothing to take it.
      Fail(p.Name + " is a nested object: set its properties as " + p.Name + ".Name = value", v.Pos);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Reading whole components.

class TComponentReader {
 public:
  // The owner is used only when the root itself has to be created.
  TComponentReader(const std::string& text, TComponent* owner) : FIn(text), FOwner(owner) {}

  // Reads the root block: into `existing` when given, else creating the root.
  TComponent* Run(TComponent* existing) {
    // Holds a root created by this read so that a failure deletes it; released only once
    // everything has succeeded.
    std::unique_ptr<TComponent> createdRoot;
    try {
      FIn.SkipSpace();
      TTextPos headerPos = FIn.Pos();
      Header header = ReadHeader();
      if (existing) {
        if (!InstanceOf(*existing, header.ClassName))
          Fail(existing->ClassName() + " is not a " + header.ClassName, header.ClassPos);
        FRoot = existing;
      } else {
        createdRoot.reset(Create(header, FOwner));
        FRoot = createdRoot.get();
      }
      // The root is marked as loading before its name or any property is set.
      Begin(*FRoot, headerPos);
      // The root is renamed only when the header gives a name that differs from the one it has.
      if (!header.Name.empty() && header.Name != FRoot->Name())
        Guarded("the name", header.NamePos, [&] { FRoot->SetName(header.Name); });
      ReadBody(*FRoot, header, 0);
      FIn.SkipSpace();
      if (!FIn.AtEnd()) Fail("unexpected text after the final 'end'", FIn.Pos());
      // References are resolved only after the whole text has been read, then Loaded runs in
      // reading order: the root first, then children as their headers appeared.
      ResolveReferences();
      for (auto& [component, pos] : FLoading) {
        TComponent* c = component;
        TTextPos at = pos;
        Guarded(c->Name().empty() ? c->ClassName() : c->Name(), at, [&] { c->Loaded(); });
        // Each component leaves the loading state right after its own Loaded; if one throws, the
        // handler below clears the rest.
        c->SetLoading(false);
      }
    } catch (...) {
      // Every component marked so far leaves the loading state, whatever the failure was.
      for (auto& [component, pos] : FLoading) component->SetLoading(false);
      if (!createdRoot) {
        // Into an existing root: free only what this read created, newest first.
        for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) delete *it;
      }
      throw;
    }
    createdRoot.release();
    return FRoot;
  }

 private:
  // With only a class written, Name is empty and ClassPos equals NamePos.
  struct Header {
    std::string Name, ClassName;
    TTextPos NamePos, ClassPos;
  };

  // Walks up the class chain comparing names without regard to case, so a header naming an
  // ancestor class also matches.
  static bool InstanceOf(const TComponent& c, const std::string& className) {
    for (const TClassInfo* info = &c.ClassType(); info; info = info->Parent())
      if (SameText(info->Name(), className)) return true;
    return false;
  }

  Header ReadHeader() {
    TTextPos at = FIn.Pos();
    // The keyword is compared without regard to case, so `OBJECT` is also accepted.
    std::string keyword = FIn.Ident("'object'");
    if (!SameText(keyword, "object")) Fail("'object' expected, found " + keyword, at);
    return ReadHeaderAfterKeyword();
  }

  Header ReadHeaderAfterKeyword() {
    Header h;
    FIn.SkipBlanks();
    h.NamePos = FIn.Pos();
    std::string first = FIn.Ident("component name");
    FIn.SkipBlanks();
    // A colon marks `Name: Class`; without one the single word is the class and the component has
    // no name.
    if (FIn.Peek() == ':') {
      FIn.Next();
      FIn.SkipBlanks();
      h.Name = first;
      h.ClassPos = FIn.Pos();
      h.ClassName = FIn.Ident("class name");
    } else {
      h.ClassName = first, h.ClassPos = h.NamePos;
    }
    FIn.ExpectLineEnd("the object's class");
    return h;
  }

  // Checks that the class is registered, is a component and can be created, in that order, each
  // with its own message at the class name.
  TComponent* Create(const Header& h, TComponent* owner) {
    const TClassInfo* info = FindClass(h.ClassName);
    if (!info) Fail("unknown class " + h.ClassName, h.ClassPos);
    if (!info->InheritsFrom(TComponent::StaticClass())) Fail(h.ClassName + " is not a component class", h.ClassPos);
    if (!info->CanCreate()) Fail("cannot create an instance of " + h.ClassName, h.ClassPos);
    TObject* made = nullptr;
    Guarded("a " + h.ClassName, h.ClassPos, [&] { made = info->Create(owner); });
    // The cast relies on the InheritsFrom check above.
    return static_cast<TComponent*>(made);
  }

  void Begin(TComponent& c, TTextPos at) {
    c.SetLoading(true);
    FLoading.emplace_back(&c, at);
  }

  void ReadBody(TComponent& target, const Header& header, int depth) {
    for (;;) {
      FIn.SkipSpace();
      if (FIn.AtEnd())
        Fail("'end' expected for " + (header.Name.empty() ? header.ClassName : header.Name) + " but the text ends",
             FIn.Pos());
      TTextPos at = FIn.Pos();
      std::string word = FIn.Ident("property name, 'object' or 'end'");
      // A word followed by '.' is the start of a dotted property name, so a property path may
      // begin with `end` or `object`.
      if (SameText(word, "end") && FIn.Peek() != '.') {
        FIn.ExpectLineEnd("'end'");
        return;
      }
      // `object.X` and `object = ...` are property lines, not child blocks.
      if (SameText(word, "object") && FIn.Peek() != '.' && FIn.Peek() != '=' && !IsAssignmentAhead()) {
        // The root is depth 0, so the block that would reach depth 32 fails.
        if (depth + 1 >= kMaxObjectDepth) Fail("objects nested too deeply", at);
        ReadChild(at, depth + 1);
        continue;
      }
      ReadProperty(target, word, at);
    }
  }

  // `object = ...` would be a property named object; look past blanks for the '='.
  bool IsAssignmentAhead() const {
    // Only looks ahead and moves nothing, so the word can still be read as a property.
    size_t k = 0;
    while (FIn.Peek(k) == ' ' || FIn.Peek(k) == '\t') ++k;
    return FIn.Peek(k) == '=';
  }

  // Every child is owned by the root, however deeply its block is nested, and is named and looked
  // up among the root's components.
  void ReadChild(TTextPos headerPos, int depth) {
    Header h = ReadHeaderAfterKeyword();
    TComponent* child = nullptr;
    if (!h.Name.empty()) {
      if (SameText(h.Name, FRoot->Name())) Fail("a component cannot be named like the root", h.NamePos);
      // Names are stored in lower case, so `Btn` and `btn` in one text count as duplicates.
      if (!FNames.insert(Lower(h.Name)).second) Fail("duplicate component name " + h.Name, h.NamePos);
      // An existing component of the root with this name is reused and only its properties change;
      // its class must match the header.
      if (TComponent* existing = FRoot->FindComponent(h.Name)) {
        if (!InstanceOf(*existing, h.ClassName))
          Fail("a component named " + h.Name + " already exists as a " + existing->ClassName(), h.NamePos);
        child = existing;
      }
    }
    if (!child) {
      // Unnamed children are always created; SetName is still called, with an empty name.
      child = Create(h, FRoot);
      FCreated.push_back(child);
      Guarded("the name", h.NamePos, [&] { child->SetName(h.Name); });
    }
    Begin(*child, headerPos);
    ReadBody(*child, h, depth);
  }

  // The path is resolved before the '=' is read, so an unknown name is reported at the name rather
  // than at the value.
  void ReadProperty(TComponent& target, const std::string& firstName, TTextPos at) {
    std::vector<TSegment> path{{firstName, at}};
    std::string written = firstName;
    while (FIn.Peek() == '.') {
      FIn.Next();
      // Checked before each extra segment is added, so a path may have at most 16 segments.
      if (static_cast<int>(path.size()) >= kMaxPathDepth) Fail("property name nested too deeply", FIn.Pos());
      TTextPos segAt = FIn.Pos();
      path.push_back({FIn.Ident("property name"), segAt});
      written += "." + path.back().Name;
    }
    TTarget t = Resolve(target, path, [&](const TObject& obj, const TSegment& seg) {
      Fail("unknown property " + seg.Name + " of " + obj.ClassName(), seg.Pos);
    });
    FIn.SkipBlanks();
    if (FIn.Peek() != '=') Fail("'=' expected after " + written + FIn.Found(), FIn.Pos());
    FIn.Next();
    FIn.SkipBlanks();
    TValue v = FIn.Value();
    FIn.ExpectLineEnd("the value");
    // Component names go to FRefs and are set only by ResolveReferences.
    Apply(t, v, written, [&](TPendingRef ref) { FRefs.push_back(std::move(ref)); });
  }

  // Search order: components of the root, then the root itself by name, then components of the
  // root's owner.
  TComponent* Lookup(const std::string& name) const {
    if (TComponent* c = FRoot->FindComponent(name)) return c;
    if (!FRoot->Name().empty() && SameText(FRoot->Name(), name)) return FRoot;
    if (FRoot->Owner())
      if (TComponent* c = FRoot->Owner()->FindComponent(name)) return c;
    return nullptr;
  }

  // The first unknown name stops the loop; references set before it stay set until the rollback in
  // Run.
  void ResolveReferences() {
    for (const TPendingRef& ref : FRefs) {
      TComponent* c = Lookup(ref.Name);
      if (!c) Fail("unknown component " + ref.Name + " (for " + ref.Prop->Name + ")", ref.Pos);
      Guarded(ref.Prop->Name, ref.Pos, [&] { ref.Prop->SetObj(*ref.Obj, c); });
    }
  }

  TReader FIn;
  // Used only as the owner of a newly created root.
  TComponent* FOwner;
  TComponent* FRoot = nullptr;
  std::vector<TComponent*> FCreated;                     // children created by this read
  std::vector<std::pair<TComponent*, TTextPos>> FLoading;  // every component read, in order
  // Component-name values waiting for ResolveReferences.
  std::vector<TPendingRef> FRefs;
  std::set<std::string> FNames;  // child names met so far
};

// ---------------------------------------------------------------------------------------------
// Writing.

std::string QuoteString(const std::string& s) {
  // Without this, an empty string would produce no text at all, which cannot be read back.
  if (s.empty()) return "''";
  std::string out;
  bool open = false;
  for (unsigned char c : s) {
    // Printable ASCII goes inside quotes, with quotes doubled, and any other byte becomes #N
    // outside them: `it's` plus a newline gives `'it''s'#10`.
    if (c >= 32 && c < 127) {
      if (!open) out += '\'', open = true;
      out += static_cast<char>(c);
      if (c == '\'') out += '\'';
    } else {
      if (open) out += '\'', open = false;
      out += "#" + std::to_string(c);
    }
  }
  if (open) out += '\'';
  return out;
}

// NAN, INF and -INF are the words the reader accepts; other values use std::to_chars, whose
// shortest form reads back to the same double.
std::string FloatText(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return std::to_string(v);
  return std::string(buf, ptr);
}

// Members are listed in bit order and separated by ", ", so bits 10 with b at 1 and d at 3 give
// `[b, d]`.
std::string SetText(const TEnumInfo& info, uint64_t bits) {
  std::string out = "[";
  for (unsigned i = 0; i < 64; ++i)
    if ((bits >> i) & 1u) out += (out.size() > 1 ? ", " : "") + info.NameOf(i);
  return out + "]";
}

const char kHex[] = "0123456789ABCDEF";

// Bytes are written as uppercase hex pairs; an empty indent always keeps them on one line. Forty
// bytes with an indent give a line of 32 bytes and a line of 8, each on its own line.
std::string HexBlock(const std::vector<uint8_t>& bytes, const std::string& indent) {
  // Short data on one line; longer data as lines of 32 bytes below the name.
  if (bytes.size() <= 32 || indent.empty()) {
    std::string out = "{";
    for (uint8_t b : bytes) out += kHex[b >> 4], out += kHex[b & 15];
    return out + "}";
  }
  std::string out = "{";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 32 == 0) out += "\n" + indent;
    out += kHex[bytes[i] >> 4], out += kHex[bytes[i] & 15];
  }
  return out + "}";
}

// Builds the layout that the PictureData reader expects: a length byte, the class name, then the
// graphic's bytes; a picture without a graphic gives no bytes.
std::vector<uint8_t> PictureBytes(const TPicture& picture) {
  std::vector<uint8_t> out;
  const TGraphic* g = picture.Graphic();
  if (!g) return out;
  const std::string& name = g->ClassName();
  out.push_back(static_cast<uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  auto data = g->SaveToBytes();
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// With an indent, each string sits on its own line; without one, the strings are joined by spaces.
// ListValue reads both forms.
std::string ListText(const TStrings& list, const std::string& indent) {
  std::string out = "(";
  for (int i = 0; i < list.Count(); ++i) {
    if (!indent.empty())
      out += "\n" + indent;
    else if (i > 0)
      out += " ";
    out += QuoteString(list.Strings(i));
  }
  return out + ")";
}

// The text of an ordinal, string or float property (not class-typed, not an event).
std::string SimpleValueText(const TObject& obj, const TPropInfo& p) {
  // Gives the value text the reader accepts back for the same property kind.
  switch (p.Kind) {
    case TTypeKind::Integer: {
      int64_t v = p.GetOrd(obj);
      if (p.Idents) {
        // A value that has a constant name is written as that name.
        if (const std::string* name = p.Idents->NameOf(v)) return *name;
        // An unnamed colour reads best as its $00BBGGRR pattern.
        if (v >= INT32_MIN && v <= INT32_MAX) {
          char buf[16];
          // A value such as -2147483643 prints as `$80000005`, which Apply folds back to the same
          // negative value.
          std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(static_cast<uint32_t>(v)));
          return buf;
        }
      }
      // Without names, or outside 32 bits, the value is written in decimal.
      return std::to_string(v);
    }
    // Quoting turns a non-printable character into #N.
    case TTypeKind::Char: return QuoteString(std::string(1, static_cast<char>(p.GetOrd(obj))));
    case TTypeKind::Boolean: return p.GetOrd(obj) ? "True" : "False";
    case TTypeKind::Enumeration: return p.Enum->NameOf(p.GetOrd(obj));
    case TTypeKind::Set: return SetText(*p.Enum, static_cast<uint64_t>(p.GetOrd(obj)));
    case TTypeKind::Float: return FloatText(p.GetFloat(obj));
    case TTypeKind::String: return QuoteString(p.GetStr(obj));
    case TTypeKind::Class:
    case TTypeKind::Method: break;
  }
  return "";
}

// Builds the whole text in Out; Object is the only entry point.
class TComponentWriter {
 public:
  std::string Out;

  // Indents two spaces per level; only the root lists its children, all at one level below it,
  // which matches the reader creating every child under the root.
  void Object(const TComponent& c, int level, bool withChildren) {
    const std::string ind(static_cast<size_t>(level) * 2, ' ');
    Out += ind + "object " + (c.Name().empty() ? "" : c.Name() + ": ") + c.ClassName() + "\n";
    Properties(c, "", level + 1, 0);
    if (withChildren)
      for (int i = 0; i < c.ComponentCount(); ++i) Object(*c.Components(i), level + 1, false);
    Out += ind + "end\n";
  }

 private:
  void Line(int level, const std::string& name, const std::string& value) {
    Out += std::string(static_cast<size_t>(level) * 2, ' ') + name + " = " + value + "\n";
  }

  void Properties(const TObject& obj, const std::string& prefix, int level, int depth) {
    for (const TPropInfo* p : obj.ClassType().Properties()) {
      // Events and properties the class marks as not stored are left out.
      if (p->Kind == TTypeKind::Method || !p->IsStored(obj)) continue;
      const std::string name = prefix + p->Name;
      if (p->Kind == TTypeKind::Class) {
        if (p->IsComponentRef()) {
          auto* ref = dynamic_cast<const TComponent*>(p->GetObj(obj));
          // A reference is written only when the target has a name and the property can be set,
          // because the reader can restore it only by name.
          if (ref && !ref->Name().empty() && p->SetObj) Line(level, name, ref->Name());
        } else if (const TObject* nested = p->GetObj(obj); nested && depth < kMaxPathDepth) {
          Nested(*nested, name, level, depth + 1);
        }
        continue;
      }
      // Values at their default are left out, so reading the text back leaves those properties as
      // they already are.
      if (p->IsDefault(obj)) continue;
      // A value that could not be read back is not written.
      if ((p->Kind == TTypeKind::String && !p->SetStr) || (p->Kind == TTypeKind::Float && !p->SetFloat) ||
          (p->Kind != TTypeKind::String && p->Kind != TTypeKind::Float && !p->SetOrd))
        continue;
      Line(level, name, SimpleValueText(obj, *p));
    }
  }

  // The object's list or image data comes first as `name.Strings` or `name.Data`, then its own
  // properties with `name.` as a prefix, all at the holder's level.
  void Nested(const TObject& obj, const std::string& name, int level, int depth) {
    // Continuation lines of long lists and data sit one level deeper than the property line.
    const std::string inner(static_cast<size_t>(level + 1) * 2, ' ');
    if (auto* list = dynamic_cast<const TStrings*>(&obj)) {
      if (list->Count() > 0) Line(level, name + ".Strings", ListText(*list, inner));
    } else if (auto* graphic = dynamic_cast<const TGraphic*>(&obj)) {
      if (!graphic->Empty()) Line(level, name + ".Data", HexBlock(graphic->SaveToBytes(), inner));
    } else if (auto* picture = dynamic_cast<const TPicture*>(&obj)) {
      if (picture->Graphic() && !picture->Graphic()->Empty())
        Line(level, name + ".Data", HexBlock(PictureBytes(*picture), inner));
    }
    Properties(obj, name + ".", level, depth);
  }
};

}  // namespace

// Writes the root at level 0 together with its owned components.
std::string WriteComponent(const TComponent& root) {
  TComponentWriter w;
  w.Object(root, 0, true);
  return w.Out;
}

// Creates a new root with the given owner and returns it once the whole text has been read.
TComponent* ReadComponent(const std::string& text, TComponent* owner) {
  TComponentReader reader(text, owner);
  return reader.Run(nullptr);
}

// The header's class must match the root; lookups and new children go to this root, and its owner
// is passed along.
void ReadComponentInto(const std::string& text, TComponent& root) {
  TComponentReader reader(text, root.Owner());
  reader.Run(&root);
}

// Splits on every dot without trimming, so `Font.Color` gives Font and Color, while `a..b`
// produces an empty segment that fails as unknown.
void SetPropertyText(TObject& obj, const std::string& path, const std::string& valueText) {
  std::vector<TSegment> segments;
  size_t start = 0;
  for (;;) {
    size_t dot = path.find('.', start);
    segments.push_back({path.substr(start, dot == std::string::npos ? std::string::npos : dot - start), {}});
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // More than 16 segments are refused, the same limit as in form files.
  if (static_cast<int>(segments.size()) > kMaxPathDepth) throw EPropertyError("property name nested too deeply: " + path);
  TTarget t;
  try {
    // Unknown names throw EPropertyError straight from the callback; other Resolve failures arrive
    // as EFormFileError and are rewritten below.
    t = Resolve(obj, segments, [&](const TObject& o, const TSegment& seg) {
      throw EPropertyError("unknown property " + seg.Name + " of " + o.ClassName());
    });
  } catch (const EFormFileError& e) {
    // The position means nothing here: keep the reason only.
    std::string why = e.what();
    // Only the text after the first ": " is kept as the reason.
    if (auto colon = why.find(": "); colon != std::string::npos) why = why.substr(colon + 2);
    throw EPropertyError(path + ": " + why);
  }

  // Bare words are taken as they are for strings and single characters; quoted values are read
  // as in a form file.
  if (t.Prop && t.Prop->Kind == TTypeKind::String) {
    // Text that starts with neither a quote nor '#' is stored as it is, so `Hello world` needs no
    // quoting.
    const char first = valueText.empty() ? '\0' : valueText[0];
    bool literal = first != '\'' && first != '#';
    if (first == '#') {
      // "#13#10" is a string of character codes; "#1 choice" is a bare word.
      TReader in(valueText);
      try {
        in.String();
        in.SkipBlanks();
      } catch (const EFormFileError&) {
        literal = true;
      }
      literal = literal || !in.AtEnd();
    }
    if (literal) {
      if (!t.Prop->SetStr) throw EPropertyError(t.Prop->Name + " is read-only");
      return Guarded(t.Prop->Name, {}, [&] { t.Prop->SetStr(*t.Obj, valueText); });
    }
  }
  // A single character is taken as it is, so `'` sets a quote; longer text such as `'x'` or `#65`
  // is parsed below.
  if (t.Prop && t.Prop->Kind == TTypeKind::Char && valueText.size() == 1) {
    if (!t.Prop->SetOrd) throw EPropertyError(t.Prop->Name + " is read-only");
    return Guarded(t.Prop->Name, {}, [&] { t.Prop->SetOrd(*t.Obj, static_cast<unsigned char>(valueText[0])); });
  }

  // Everything else is read as one form-file value with blanks allowed around it; errors here stay
  // EFormFileError, positioned in valueText.
  TReader in(valueText);
  in.SkipBlanks();
  TValue v = in.Value();
  in.SkipBlanks();
  if (!in.AtEnd()) Fail("unexpected " + Shown(in.Peek()) + " after the value", in.Pos());
  // References are resolved at once rather than queued: first among the owner's components, then
  // the object's own, then the owner by name, then the object itself by name.
  Apply(t, v, path, [&](const TPendingRef& ref) {
    auto* self = dynamic_cast<TComponent*>(&obj);
    TComponent* found = nullptr;
    if (self) {
      if (self->Owner()) found = self->Owner()->FindComponent(ref.Name);
      if (!found) found = self->FindComponent(ref.Name);
      if (!found && self->Owner() && SameText(self->Owner()->Name(), ref.Name)) found = self->Owner();
      if (!found && SameText(self->Name(), ref.Name)) found = self;
    }
    if (!found) Fail("unknown component " + ref.Name + " (for " + ref.Prop->Name + ")", ref.Pos);
    Guarded(ref.Prop->Name, ref.Pos, [&] { ref.Prop->SetObj(*ref.Obj, found); });
  });
}

// Gives display text for any property kind: lists and data on one line, other nested objects as
// (ClassName), and events as "(assigned)" or empty.
std::string PropertyValueText(const TObject& obj, const TPropInfo& prop) {
  switch (prop.Kind) {
    case TTypeKind::Class: {
      const TObject* o = prop.GetObj(obj);
      if (!o) return "nil";
      if (prop.IsComponentRef()) {
        auto* c = dynamic_cast<const TComponent*>(o);
        // A referenced object that is not a component shows as nil.
        return c ? c->Name() : "nil";
      }
      if (auto* list = dynamic_cast<const TStrings*>(o)) return ListText(*list, "");
      if (auto* graphic = dynamic_cast<const TGraphic*>(o)) return HexBlock(graphic->SaveToBytes(), "");
      if (auto* picture = dynamic_cast<const TPicture*>(o)) return HexBlock(PictureBytes(*picture), "");
      return "(" + o->ClassName() + ")";
    }
    case TTypeKind::Method: return prop.IsAssigned(obj) ? "(assigned)" : "";
    default: return SimpleValueText(obj, prop);
  }
}

}  // namespace kel
