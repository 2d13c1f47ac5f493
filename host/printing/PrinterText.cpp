// The printer as a text device: lines go down the page in the canvas's font, inside the
// printer's text margins; a line wider than the text area goes on on the next printed line (at
// a space where there is one), so no text is lost at the edge; a line that would not fit on the
// page starts a new one. Every failure becomes EInOutError, as for any text file.
#include <algorithm>
#include <exception>
#include <string_view>
#include <vector>

#include "host/base/Utf8.h"
#include "host/controls/Forms.h"
#include "host/controls/InputSource.h"
#include "host/controls/StdCtrls.h"
#include "host/printing/Printers.h"

namespace kel {

namespace {

using Clock = std::chrono::steady_clock;
// How often the progress window is looked after (painted, its Cancel button answered).
constexpr std::chrono::milliseconds kProgressTick{50};

// The window of a long job: which page is printing, and Cancel. It is no modal window: the job
// goes on between looks at it, and only its way out (Cancel, Escape, the close box) is taken.
class TPrintProgress {
 public:
  explicit TPrintProgress(const std::string& title) : FForm(new TForm(Application)) {
    TForm* f = FForm.get();
    f->SetName("PrintProgress");
    f->SetCaption("Printing");
    f->SetBorderStyle(bsDialog);
    f->SetBorderIcons({biSystemMenu});
    f->SetPosition(poScreenCenter);
    f->SetClientWidth(300);
    f->SetClientHeight(82);
    FLabel = Place(new TLabel(f), f, "Progress", 12, 14, 276, 13);
    FTitle = title.empty() ? "the document" : "\"" + title + "\"";
    auto* cancel = Place(new TButton(f), f, "Cancel", 112, 45, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    Page(1);
    f->Show();
  }
  TPrintProgress(const TPrintProgress&) = delete;
  TPrintProgress& operator=(const TPrintProgress&) = delete;
  ~TPrintProgress() {
    try {
      FForm->Hide();
      CurrentPlatform().Settle();
    } catch (...) {
    }
  }

  void Page(int page) { FLabel->SetCaption("Printing " + FTitle + ": page " + std::to_string(page)); }

  // Paints the window and takes the person's (or the scripted user's) Cancel; true when the job
  // is to end.
  bool Cancelled() {
    if (TInputSource* input = Application->InputSource()) input->NextInputWhileBusy(*FForm);
    CurrentPlatform().Settle();
    return FForm->ModalResult() == mrCancel;
  }

 private:
  std::unique_ptr<TForm> FForm;
  TLabel* FLabel = nullptr;
  std::string FTitle;
};

}  // namespace

class TTextDevice {
 public:
  void Open() {
    if (FOpen) Close();
    Guard([&] {
      Printer()->BeginDoc();
      FArea = Printer()->TextArea();
    });
    FStarted = Clock::now();
    FProgress.reset();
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
    FProgress.reset();
    Guard([&] { Printer()->EndDoc(); });
  }

  // A device dropped while open gives up its job.
  ~TTextDevice() {
    FProgress.reset();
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
        LookAfterProgress(p);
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

  // A job that runs longer than the printer's progress delay shows its progress window, which is
  // looked after every tick; Cancel there ends the job.
  void LookAfterProgress(TPrinter& p) {
    const Clock::time_point now = Clock::now();
    if (!FProgress) {
      if (now - FStarted < p.ProgressDelay()) return;
      FProgress = std::make_unique<TPrintProgress>(p.Title());
    } else if (now - FLastLook < kProgressTick) {
      return;
    }
    FLastLook = now;
    FProgress->Page(p.PageNumber());
    if (FProgress->Cancelled())
      throw EPrintCancelled("Printing was cancelled at page " + std::to_string(p.PageNumber()));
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
    FProgress.reset();
    try {
      if (Printer()->Printing()) Printer()->Abort();
    } catch (...) {
    }
  }

  bool FOpen = false, FPageBreak = false;
  TRect FArea;  // where text goes on a page
  Clock::time_point FStarted, FLastLook;
  std::unique_ptr<TPrintProgress> FProgress;
  int FY = 0;  // the next line's top, from the text area's top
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
