// Basic value types shared by every layer of the host framework.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kel {

struct TPoint {
  int X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSize {
  int cx = 0, cy = 0;
  bool operator==(const TSize&) const = default;
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

// Names of an enumeration's members, in ordinal order, for reflection and form files.
struct TEnumInfo {
  std::string TypeName;
  std::vector<std::string> Names;
  int IndexOf(const std::string& name) const;  // -1 when unknown; case-insensitive
  std::string NameOf(int64_t ordinal) const;   // the ordinal as a number when out of range
};

// Specialised (through KEL_ENUM) for every enumeration that appears as a published property.
template <class E>
struct EnumTraits;

#define KEL_ENUM(E, ...)                              \
  template <>                                         \
  struct EnumTraits<E> {                              \
    static const TEnumInfo& Info() {                  \
      static const TEnumInfo info{#E, {__VA_ARGS__}}; \
      return info;                                    \
    }                                                 \
  }

template <class E, class = void>
struct HasEnumTraits : std::false_type {};
template <class E>
struct HasEnumTraits<E, std::void_t<decltype(EnumTraits<E>::Info())>> : std::true_type {};

// A set of up to 64 enumeration members, held as a bit mask of ordinals.
template <class E>
class TSet {
 public:
  using Element = E;
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  static constexpr TSet FromBits(uint64_t bits) {
    TSet s;
    s.FBits = bits;
    return s;
  }
  constexpr uint64_t Bits() const { return FBits; }
  constexpr bool Contains(E e) const { return (FBits >> static_cast<unsigned>(e)) & 1u; }
  constexpr TSet& Include(E e) {
    FBits |= uint64_t{1} << static_cast<unsigned>(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    FBits &= ~(uint64_t{1} << static_cast<unsigned>(e));
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr bool operator==(const TSet&) const = default;

 private:
  uint64_t FBits = 0;
};

template <class T>
struct IsTSet : std::false_type {};
template <class E>
struct IsTSet<TSet<E>> : std::true_type {};

// Modal results.
using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                       mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

using THelpContext = int32_t;

// A colour: 0x00BBGGRR, or a system colour (high bit set, low byte the system colour index).
enum TColor : int32_t {
  clBlack = 0x000000,
  clMaroon = 0x000080,
  clGreen = 0x008000,
  clOlive = 0x008080,
  clNavy = 0x800000,
  clPurple = 0x800080,
  clTeal = 0x808000,
  clGray = 0x808080,
  clSilver = 0xC0C0C0,
  clRed = 0x0000FF,
  clLime = 0x00FF00,
  clYellow = 0x00FFFF,
  clBlue = 0xFF0000,
  clFuchsia = 0xFF00FF,
  clAqua = 0xFFFF00,
  clWhite = 0xFFFFFF,
  clScrollBar = int32_t(0x80000000),
  clBackground = int32_t(0x80000001),
  clActiveCaption = int32_t(0x80000002),
  clInactiveCaption = int32_t(0x80000003),
  clMenu = int32_t(0x80000004),
  clWindow = int32_t(0x80000005),
  clWindowFrame = int32_t(0x80000006),
  clMenuText = int32_t(0x80000007),
  clWindowText = int32_t(0x80000008),
  clCaptionText = int32_t(0x80000009),
  clActiveBorder = int32_t(0x8000000A),
  clInactiveBorder = int32_t(0x8000000B),
  clAppWorkSpace = int32_t(0x8000000C),
  clHighlight = int32_t(0x8000000D),
  clHighlightText = int32_t(0x8000000E),
  clBtnFace = int32_t(0x8000000F),
  clBtnShadow = int32_t(0x80000010),
  clGrayText = int32_t(0x80000011),
  clBtnText = int32_t(0x80000012),
  clInactiveCaptionText = int32_t(0x80000013),
  clBtnHighlight = int32_t(0x80000014),
  cl3DDkShadow = int32_t(0x80000015),
  cl3DLight = int32_t(0x80000016),
  clInfoText = int32_t(0x80000017),
  clInfoBk = int32_t(0x80000018),
  clNone = 0x1FFFFFFF,
  clDefault = 0x20000000,
};

// Value <-> name of the named colours, for form files and tools.
struct TIdentMap {
  std::vector<std::pair<int64_t, std::string>> Entries;
  const std::string* NameOf(int64_t value) const;
  bool ValueOf(const std::string& name, int64_t& value) const;  // case-insensitive
};
const TIdentMap& ColorIdents();
// The system colours resolved to 0x00BBGGRR on this system (fixed, documented values).
int32_t ColorToRGB(TColor c);
using TCursor = int16_t;
constexpr TCursor crDefault = 0, crHandPoint = -21;

}  // namespace kel
