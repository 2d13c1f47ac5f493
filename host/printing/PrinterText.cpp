// The printer as a text device: lines go down the page in the canvas's font, inside the
// printer's text margins; a line wider than the text area goes on on the next printed line (at
// a space where there is one), so no text is lost at the edge; a line that would not fit on the
// page starts a new one. Every failure becomes EInOutError, as for any text file.
#include <algorithm>
#include <exception>
#include <string_view>
#include <vector>

#include "host/base/Utf8.h"
#include "host/printing/Printers.h"

namespace kel {

class TTextDevice {
 public:
  void Open() {
    if (FOpen) Close();
    Guard([&] {
      Printer()->BeginDoc();
      FArea = Printer()->TextArea();
    });
    FOpen = true;
    FY = 0;
    FPending.clear();
    FPageBreak = false;
  }

  void Write(const std::string& s) {
    MustBeOpen();
    for (char c : s) {
      if (c == '\n') {
        Line();
      } else if (c == '\f') {
        if (!FPending.empty()) Line();
        FPageBreak = true;
      } else if (c == '\t') {
        FPending.append(8 - FPending.size() % 8, ' ');
      } else if (c != '\r') {
        FPending += c;
      }
    }
  }

  void Close() {
    MustBeOpen();
    if (!FPending.empty()) Line();
    FOpen = false;
    Guard([&] { Printer()->EndDoc(); });
  }

  // A device dropped while open gives up its job.
  ~TTextDevice() {
    if (FOpen && Printer()->Printing()) Printer()->Abort();
  }

 private:
  void Line() {
    Guard([&] {
      TPrinter& p = *Printer();
      TCanvas& canvas = *p.Canvas();
      // Larger glyphs fall off any page: the job would "succeed" with blank pages.
      if (const int size = canvas.Font()->Size(); size > TFont::kMaxDrawnSize)
        throw EPrinter("the font size " + std::to_string(size) + " is above " + std::to_string(TFont::kMaxDrawnSize) +
                       ", the largest that text is printed at");
      const int height = std::max(canvas.TextHeight("Wg"), 1);
      std::string_view rest = FPending;
      do {
        const std::string_view piece = rest.substr(0, Fitting(canvas, rest));
        rest.remove_prefix(piece.size());
        if (FPageBreak || (FY > 0 && FArea.Top + FY + height > FArea.Bottom)) {
          p.NewPage();
          FY = 0;
          FPageBreak = false;
        }
        if (!piece.empty()) canvas.TextOut(FArea.Left, FArea.Top + FY, std::string(piece));
        FY += height;
      } while (!rest.empty());
    });
    FPending.clear();
  }

  // The bytes of `text` that go on one printed line: all of it when it fits the text area's
  // width, else up to its last space that fits, else as many whole characters as fit (at least
  // one). Found by halving, so a long line costs a few measurements per printed line.
  size_t Fitting(const TCanvas& canvas, std::string_view text) const {
    const int width = FArea.Width();
    // No printed line holds more characters than this; the rest goes on the next line anyway.
    constexpr size_t kMostPerLine = 2048;
    std::vector<size_t> ends;  // the end of each character
    for (size_t at = 0; at < text.size() && ends.size() < kMostPerLine;) ends.push_back(at += Utf8CharSize(text, at));
    auto fits = [&](size_t chars) { return canvas.TextWidth(std::string(text.substr(0, ends[chars - 1]))) <= width; };
    if (ends.empty()) return 0;
    if (ends.back() == text.size() && fits(ends.size())) return text.size();
    size_t lo = 1, hi = ends.size();  // fits(lo) is assumed (one character always goes), hi is the upper bound
    while (lo < hi) {
      const size_t mid = lo + (hi - lo + 1) / 2;
      if (fits(mid))
        lo = mid;
      else
        hi = mid - 1;
    }
    const size_t end = ends[lo - 1];
    if (end == text.size()) return end;
    // Break after a space when the line has one; the space stays at the end of this line.
    const size_t space = text.substr(0, end).find_last_of(' ');
    return space != std::string_view::npos && space > 0 ? space + 1 : end;
  }

  void MustBeOpen() const {
    if (!FOpen) throw EInOutError("I/O error 103: the printer file is not open");
  }

  // A failing printer is an input/output error of the file; the job is given up.
  template <class F>
  void Guard(F&& f) {
    try {
      f();
    } catch (const EInOutError&) {
      Drop();
      throw;
    } catch (const std::exception& e) {
      Drop();
      throw EInOutError(std::string("I/O error: ") + e.what());
    }
  }

  void Drop() noexcept {
    FOpen = false;
    try {
      if (Printer()->Printing()) Printer()->Abort();
    } catch (...) {
    }
  }

  bool FOpen = false, FPageBreak = false;
  TRect FArea;  // where text goes on a page
  int FY = 0;   // the next line's top, from the text area's top
  std::string FPending;
};

TextFile::TextFile() = default;
TextFile::~TextFile() = default;

void AssignPrn(TextFile& F) { F.Device = std::make_unique<TTextDevice>(); }

namespace {
TTextDevice& DeviceOf(TextFile& F) {
  if (!F.Device) throw EInOutError("I/O error 102: the file is not assigned");
  return *F.Device;
}
}  // namespace

void Rewrite(TextFile& F) { DeviceOf(F).Open(); }
void Write(TextFile& F, const std::string& S) { DeviceOf(F).Write(S); }
void Writeln(TextFile& F, const std::string& S) { DeviceOf(F).Write(S + "\n"); }
void CloseFile(TextFile& F) { DeviceOf(F).Close(); }

}  // namespace kel
