// The printer as a text device: lines go down the page in the canvas's font; a line that would
// not fit starts a new page. Every failure becomes EInOutError, as for any text file.
#include <algorithm>
#include <exception>

#include "host/printing/Printers.h"

namespace kel {

class TTextDevice {
 public:
  void Open() {
    if (FOpen) Close();
    Guard([&] { Printer()->BeginDoc(); });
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
      if (FPageBreak || (FY > 0 && FY + height > p.PageHeight())) {
        p.NewPage();
        FY = 0;
        FPageBreak = false;
      }
      if (!FPending.empty()) canvas.TextOut(0, FY, FPending);
      FY += height;
    });
    FPending.clear();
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
  int FY = 0;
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
