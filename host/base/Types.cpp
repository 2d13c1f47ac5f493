/*
 * Looks up the named colours by value or by name, and turns any colour into a plain 0x00BBGGRR
 * number. TIdentMap searches its entries in order. ColorIdents builds its table once, on the first
 * call. ColorToRGB resolves system colours through a fixed table that is indexed by the low byte.
 */
#include "host/base/Types.h"

#include "host/base/SysUtils.h"

namespace kel {

// Returns a pointer into Entries, taking the first entry with this value, or nullptr when none
// matches. Pointers into ColorIdents' static map stay valid for the whole run.
const std::string* TIdentMap::NameOf(int64_t value) const {
  for (auto& [v, n] : Entries)
    if (v == value) return &n;
  return nullptr;
}

// On a match by SameText, which ignores only the case of a..z, the first such entry writes
// `value`. On false, `value` is left untouched.
bool TIdentMap::ValueOf(const std::string& name, int64_t& value) const {
  for (auto& [v, n] : Entries)
    if (SameText(n, name)) return value = v, true;
  return false;
}

const TIdentMap& ColorIdents() {
// Pairs each value with its own spelling, e.g. C(clRed) gives {0x0000FF, "clRed"}, so every name
// in the map is the enumerator's name.
#define C(x) \
  { int64_t{x}, #x }
  static const TIdentMap map{{C(clBlack),        C(clMaroon),      C(clGreen),         C(clOlive),
                              C(clNavy),         C(clPurple),      C(clTeal),          C(clGray),
                              C(clSilver),       C(clRed),         C(clLime),          C(clYellow),
                              C(clBlue),         C(clFuchsia),     C(clAqua),          C(clWhite),
                              C(clScrollBar),    C(clBackground),  C(clActiveCaption), C(clInactiveCaption),
                              C(clMenu),         C(clWindow),      C(clWindowFrame),   C(clMenuText),
                              C(clWindowText),   C(clCaptionText), C(clActiveBorder),  C(clInactiveBorder),
                              C(clAppWorkSpace), C(clHighlight),   C(clHighlightText), C(clBtnFace),
                              C(clBtnShadow),    C(clGrayText),    C(clBtnText),       C(clInactiveCaptionText),
                              C(clBtnHighlight), C(cl3DDkShadow),  C(cl3DLight),       C(clInfoText),
                              C(clInfoBk),       C(clNone),        C(clDefault)}};
#undef C
  return map;
}

int32_t ColorToRGB(TColor c) {
  static const int32_t system[] = {0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464,
                                   0x000000, 0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800,
                                   0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF,
                                   0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF};
  auto v = static_cast<uint32_t>(c);
  // A set high bit marks a system colour. For example, clWindow (0x80000005) reads system[5]. An
  // index past the table's 25 entries, which cover clScrollBar to clInfoBk, gives 0.
  if (v & 0x80000000u) {
    uint32_t index = v & 0xFF;
    return index < std::size(system) ? system[index] : 0;
  }
  // Neither clNone nor clDefault has the high bit set, so they are caught here and both resolve to
  // 0xFFFFFF.
  if (c == clNone || c == clDefault) return 0xFFFFFF;
  // Any other value keeps only its low 24 bits, e.g. 0x01FF0000 gives 0xFF0000.
  return static_cast<int32_t>(v & 0xFFFFFF);
}

}  // namespace kel
