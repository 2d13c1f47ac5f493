/*
 * Builds the table of standard papers with sizes in micrometres, looks papers up by code either in
 * that table or in one printer's own list, and turns job settings into page geometry in device
 * pixels. Both lookups return a pointer into the searched vector, or null when no paper has the
 * code.
 */
#include "host/printing/PrintDevices.h"

#include <algorithm>

namespace kel {

namespace {
// Multiplying before dividing keeps every size here exact: Inch(8500) is 8500 * 254 / 10 = 215900
// µm, the 8.5-inch Letter width.
constexpr int32_t Inch(int thousandths) { return thousandths * 254 / 10; }  // thousandths of an inch in µm
constexpr int32_t Mm(int tenths) { return tenths * 100; }                   // tenths of a millimetre in µm
}  // namespace

// The table is built once, on the first call; the reference and any pointer into it stay valid
// until the program ends.
const std::vector<TPaperInfo>& StandardPapers() {
  static const std::vector<TPaperInfo> papers{{1, "Letter", Inch(8500), Inch(11000), false},
                                              {3, "Tabloid", Inch(11000), Inch(17000), false},
                                              {5, "Legal", Inch(8500), Inch(14000), false},
                                              {7, "Executive", Inch(7250), Inch(10500), false},
                                              {8, "A3", Mm(2970), Mm(4200), false},
                                              {9, "A4", Mm(2100), Mm(2970), false},
                                              {11, "A5", Mm(1480), Mm(2100), false},
                                              {13, "B5 (JIS)", Mm(1820), Mm(2570), false},
                                              {20, "Envelope #10", Inch(4125), Inch(9500), true},
                                              {27, "Envelope DL", Mm(1100), Mm(2200), true},
                                              {28, "Envelope C5", Mm(1620), Mm(2290), true}};
  return papers;
}

// A linear search, where the first paper with the code wins.
const TPaperInfo* FindStandardPaper(int16_t code) {
  const auto& papers = StandardPapers();
  auto it = std::find_if(papers.begin(), papers.end(), [code](const TPaperInfo& p) { return p.Code == code; });
  return it == papers.end() ? nullptr : &*it;
}

// The pointer points into Papers, so it is only valid while this TPrinterInfo lives and Papers
// does not reallocate.
const TPaperInfo* TPrinterInfo::FindPaper(int16_t code) const {
  auto it = std::find_if(Papers.begin(), Papers.end(), [code](const TPaperInfo& p) { return p.Code == code; });
  return it == Papers.end() ? nullptr : &*it;
}

TPageGeometry PageGeometryOf(const TPrintJobSettings& s) {
  // Converts micrometres to pixels as um * Dpi / 25400, truncated, with 64-bit arithmetic so the
  // product cannot overflow: A4's 210000 µm at 300 dpi gives 2480.
  auto px = [&](int64_t um) { return static_cast<int>(um * s.Printer.Dpi / 25400); };
  TPageGeometry g;
  // Landscape swaps the sheet's portrait width and height.
  g.PaperWidth = px(s.Landscape ? s.Paper.HeightUm : s.Paper.WidthUm);
  g.PaperHeight = px(s.Landscape ? s.Paper.WidthUm : s.Paper.HeightUm);
  g.OffsetX = g.OffsetY = px(s.Printer.MinMarginUm);
  // The printable area is at least one pixel even when the margins on both sides exceed the sheet.
  g.PageWidth = std::max(g.PaperWidth - 2 * g.OffsetX, 1);
  g.PageHeight = std::max(g.PaperHeight - 2 * g.OffsetY, 1);
  return g;
}

}  // namespace kel
