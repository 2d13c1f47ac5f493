/*
 * Holds the platform's printer list, read lazily by Load, and the current choice of printer,
 * paper, orientation, copies and port. It also holds a device-mode block describing that choice
 * and the running job. Canvas drawing goes through TJobSink into the job, so pages reach the job
 * only between BeginDoc and EndDoc or Abort. Setters call CheckPrinting(false) and refuse while a
 * job runs. Printer() hands out one process-wide object.
 */
#include "host/printing/Printers.h"

#include <algorithm>
#include <cstring>

#include "host/platform/Platform.h"

namespace kel {

// Hands the canvas's drawing to the job, at the printer's resolution.
class TPrinter::TJobSink : public TDrawSink {
 public:
  explicit TJobSink(TPrinter& printer) : FPrinter(printer) {}
  void Draw(const TDrawOp& op) override {
    if (FPrinter.FJob) FPrinter.FJob->Draw(op);
  }
  // Before the list is loaded, drawing is measured at 96 pixels per inch.
  int PixelsPerInch() const override { return FPrinter.FLoaded ? FPrinter.FInfos[FPrinter.FIndex].Dpi : 96; }

 private:
  TPrinter& FPrinter;
};

// Members start up in the order they are declared, so FSink exists before FDC is given its
// pointer.
TPrinter::TPrinter()
    : FNames(std::make_unique<TStringList>()),
      FCanvas(std::make_unique<TCanvas>()),
      FSink(std::make_unique<TJobSink>(*this)),
      FDC(std::make_unique<TDeviceContext>(FSink.get())) {
  FCanvas->SetHandle(FDC->Handle());
}

TPrinter::~TPrinter() {
  if (FJob) FJob->Abort();
  if (FDevMode) GlobalFree(FDevMode);
}

void TPrinter::Load() {
  if (FLoaded) return;
  FInfos = CurrentPlatform().Printers();
  FNames->Clear();
  for (const auto& p : FInfos) FNames->Add(p.Name);
  FLoaded = true;
  if (FInfos.empty()) return;
  size_t def = 0;
  for (size_t i = 0; i < FInfos.size(); ++i)
    if (FInfos[i].IsDefault) def = i;
  // When several printers claim to be the default, the loop keeps the last one.
  Select(def);
}

// Choosing a printer resets paper, orientation and copies to its defaults, but keeps a port chosen
// earlier for it. The old device-mode block described the previous choice, so it is freed.
void TPrinter::Select(size_t index) {
  FIndex = index;
  const TPrinterInfo& p = FInfos[index];
  FPaper = p.FindPaper(p.DefaultPaper) ? p.DefaultPaper : p.Papers.front().Code;
  FLandscape = false;
  FCopies = 1;
  const auto chosen = FChosenPorts.find(p.Name);
  FPort = chosen != FChosenPorts.end() ? chosen->second : p.Port;
  if (FDevMode) GlobalFree(FDevMode), FDevMode = 0;
}

void TPrinter::Refresh() {
  CheckPrinting(false);
  FLoaded = false;
  if (FDevMode) GlobalFree(FDevMode), FDevMode = 0;
  Load();
}

TStrings* TPrinter::Printers() {
  Load();
  return FNames.get();
}

const TPrinterInfo& TPrinter::Current() {
  Load();
  if (FInfos.empty()) throw EPrinter("there is no printer");
  return FInfos[FIndex];
}

int TPrinter::PrinterIndex() {
  Load();
  return FInfos.empty() ? -1 : static_cast<int>(FIndex);
}

void TPrinter::SetPrinterIndex(int Value) {
  CheckPrinting(false);
  Load();
  if (Value == -1) {
    FLoaded = false;
    // The list is read again and the default printer chosen, as on first use.
    return Load();
  }
  if (Value < 0 || static_cast<size_t>(Value) >= FInfos.size()) throw EPrinter("printer index out of range");
  Select(static_cast<size_t>(Value));
}

void TPrinter::WriteDevMode() {
  const TPrinterInfo& p = Current();
  const DEVMODEA mode = MakeDevMode(p.Name, FPaper, FLandscape, static_cast<int16_t>(FCopies));
  if (!FDevMode) FDevMode = AllocDevMode(mode);
  if (!FDevMode) throw EPrinter("out of memory for the device mode");
  TGlobalLock lock(FDevMode);
  // A block taken over by SetPrinter may hold fewer than 156 bytes (at least 56), so the copy
  // stops at the block's size.
  if (lock) std::memcpy(lock.Data(), &mode, std::min<size_t>(sizeof mode, GlobalSize(FDevMode)));
}

void TPrinter::GetPrinter(char* ADevice, char* ADriver, char* APort, HGLOBAL& ADeviceMode) {
  Load();
  // Each call rewrites the block from the current settings, so the caller sees the latest paper,
  // orientation and copies.
  ADeviceMode = 0;
  // Without printers there is nothing to name: empty names and no device mode.
  static const TPrinterInfo none;
  const TPrinterInfo& p = FInfos.empty() ? none : FInfos[FIndex];
  auto copy = [](char* to, const std::string& from) {
    if (!to) return;
    const size_t n = std::min(from.size(), kNameBufferSize - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
  };
  copy(ADevice, p.Name);
  copy(ADriver, p.Driver);
  copy(APort, FPort);
  if (FInfos.empty()) return;
  WriteDevMode();
  ADeviceMode = FDevMode;
}

void TPrinter::SetPrinter(const char* ADevice, const char* ADriver, const char* APort, HGLOBAL ADeviceMode) {
  (void)ADriver;  // the device name picks the printer; its driver is the platform's
  CheckPrinting(false);
  Load();
  const std::string device = ADevice ? ADevice : "";
  auto find = [&] {
    auto it = std::find_if(FInfos.begin(), FInfos.end(), [&](const TPrinterInfo& p) { return p.Name == device; });
    if (it == FInfos.end())
      it = std::find_if(FInfos.begin(), FInfos.end(), [&](const TPrinterInfo& p) { return SameText(p.Name, device); });
    return it;
  };
  // The exact name is tried first, then any case. A miss re-reads the platform's list and adopts
  // it only if the name is there. The current printer's position is then found again by name, or
  // 0.
  auto it = find();
  if (it == FInfos.end()) {
    // A printer added since the list was read: the dialogs read the platform's list afresh.
    std::vector<TPrinterInfo> fresh = CurrentPlatform().Printers();
    if (std::any_of(fresh.begin(), fresh.end(), [&](const TPrinterInfo& p) { return SameText(p.Name, device); })) {
      const std::string current = FInfos.empty() ? std::string() : FInfos[FIndex].Name;
      FInfos = std::move(fresh);
      FNames->Clear();
      for (const auto& p : FInfos) FNames->Add(p.Name);
      const auto same =
          std::find_if(FInfos.begin(), FInfos.end(), [&](const TPrinterInfo& p) { return p.Name == current; });
      FIndex = same == FInfos.end() ? 0 : static_cast<size_t>(same - FInfos.begin());
      it = find();
    }
  }
  if (it == FInfos.end()) throw EPrinter("there is no printer named \"" + device + "\"");
  DEVMODEA mode{};
  // The block is read before Select, so an unreadable block raises before the printer is switched.
  if (ADeviceMode && !ReadDevMode(ADeviceMode, mode)) throw EPrinter("the device mode block is not valid");
  const HGLOBAL old = FDevMode;
  // The old block is detached so that Select does not free it. It is freed below unless the caller
  // handed back the same handle, for example one got from GetPrinter, which would otherwise be
  // freed and then kept.
  FDevMode = 0;
  Select(static_cast<size_t>(it - FInfos.begin()));
  if (APort && *APort) FPort = FChosenPorts[it->Name] = APort;
  if (ADeviceMode) {
    // A paper the new printer lacks is ignored, as are copies of 0 or less.
    if ((mode.dmFields & DM_PAPERSIZE) && it->FindPaper(mode.dmPaperSize)) FPaper = mode.dmPaperSize;
    if (mode.dmFields & DM_ORIENTATION) FLandscape = mode.dmOrientation == DMORIENT_LANDSCAPE;
    if ((mode.dmFields & DM_COPIES) && mode.dmCopies > 0) FCopies = mode.dmCopies;
  }
  if (old && old != ADeviceMode) GlobalFree(old);
  FDevMode = ADeviceMode;
}

const TPaperInfo& TPrinter::Paper() { return *Current().FindPaper(FPaper); }

void TPrinter::SetPaper(int16_t Code) {
  CheckPrinting(false);
  if (!Current().FindPaper(Code)) throw EPrinter("the printer has no paper of code " + std::to_string(Code));
  FPaper = Code;
}

TPrinterOrientation TPrinter::Orientation() {
  Load();
  return FLandscape ? TPrinterOrientation::Landscape : TPrinterOrientation::Portrait;
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
  CheckPrinting(false);
  FLandscape = Value == TPrinterOrientation::Landscape;
}

int TPrinter::Copies() {
  Load();
  return FCopies;
}

void TPrinter::SetCopies(int Value) {
  CheckPrinting(false);
  // 0 becomes 1 and 20000 becomes 9999, which keeps the int16_t cast in WriteDevMode in range.
  FCopies = std::clamp(Value, 1, 9999);
}

const std::string& TPrinter::Port() {
  Load();
  return FPort;
}

void TPrinter::SetPort(const std::string& Value) {
  CheckPrinting(false);
  // The port is kept by printer name, so Select gives it back after switching away and back.
  FPort = FChosenPorts[Current().Name] = Value;
}

bool TPrinter::WritesFile(int Index) {
  Load();
  const size_t i = Index < 0 ? FIndex : static_cast<size_t>(Index);
  // An index past the list gives false instead of raising.
  return i < FInfos.size() && FInfos[i].Driver == "pdf";
}

std::string TPrinter::ChosenPort(int Index) {
  Load();
  const size_t i = Index < 0 ? FIndex : static_cast<size_t>(Index);
  if (i >= FInfos.size()) return "";
  const auto chosen = FChosenPorts.find(FInfos[i].Name);
  return chosen == FChosenPorts.end() ? "" : chosen->second;
}

void TPrinter::CheckPrinting(bool printing) const {
  if (Printing() != printing) throw EPrinter(printing ? "the printer is not printing" : "printing is in progress");
}

TPrintJobSettings TPrinter::Settings() {
  TPrintJobSettings s;
  s.Printer = Current();
  s.Title = FTitle;
  s.Paper = Paper();
  s.Landscape = FLandscape;
  s.Copies = FCopies;
  s.OutputFile = FPort;
  // A print-to-file name overrides the printer's port for the job.
  if (!FPrintToFile.empty()) s.OutputFile = FPrintToFile, s.ToFile = true;
  return s;
}

void TPrinter::BeginDoc() {
  CheckPrinting(false);
  const TPrintJobSettings settings = Settings();
  FJob = CurrentPlatform().StartPrintJob(settings);
  if (!FJob) throw EPrinter("the printer cannot take a job");
  // The page geometry is fixed at the start of the job, so later setting changes do not move a
  // running job's pages.
  FGeometry = PageGeometryOf(settings);
  FPageNumber = 1;
  FAborted = false;
}

void TPrinter::NewPage() {
  CheckPrinting(true);
  FJob->NewPage();
  ++FPageNumber;
}

void TPrinter::EndDoc() {
  CheckPrinting(true);
  // The job is over whatever ending it says.
  std::unique_ptr<TPrintJob> job = std::move(FJob);
  try {
    job->End();
  } catch (...) {
    job->Abort();
    throw;
  }
}

void TPrinter::Abort() {
  CheckPrinting(true);
  std::unique_ptr<TPrintJob> job = std::move(FJob);
  job->Abort();
  // BeginDoc clears this flag again.
  FAborted = true;
}

int TPrinter::PageWidth() { return Printing() ? FGeometry.PageWidth : PageGeometryOf(Settings()).PageWidth; }
int TPrinter::PageHeight() { return Printing() ? FGeometry.PageHeight : PageGeometryOf(Settings()).PageHeight; }
int TPrinter::PixelsPerInch() { return Current().Dpi; }

TRect TPrinter::TextArea() {
  const TPageGeometry g = Printing() ? FGeometry : PageGeometryOf(Settings());
  const int64_t dpi = Current().Dpi;
  // Micrometres become pixels as um × dpi / 25400, in 64 bits. The default 12700 at 600 dpi gives
  // 300 pixels. With 100 unprintable pixels at the left, the text starts 200 pixels into the
  // printable area.
  auto px = [&](int32_t um) { return static_cast<int>((um < 0 ? kDefaultMarginUm : um) * dpi / 25400); };
  const int rightEdge = g.PaperWidth - g.OffsetX - g.PageWidth;  // unprintable on the right
  const int bottomEdge = g.PaperHeight - g.OffsetY - g.PageHeight;
  TRect r{std::max(px(FMargins.Left) - g.OffsetX, 0), std::max(px(FMargins.Top) - g.OffsetY, 0),
          g.PageWidth - std::max(px(FMargins.Right) - rightEdge, 0),
          g.PageHeight - std::max(px(FMargins.Bottom) - bottomEdge, 0)};
  // Margins that leave no room (wider than the paper) give way to the printable area.
  if (r.Right <= r.Left) r.Left = 0, r.Right = g.PageWidth;
  if (r.Bottom <= r.Top) r.Top = 0, r.Bottom = g.PageHeight;
  return r;
}

namespace {
// Lives as long as the process, like Application: it is never taken down among the static
// destructors, after the tables its device blocks live in.
std::unique_ptr<TPrinter>& PrinterObject() {
  // The holder is never deleted, so the printer outlives the static destructors.
  static auto* printer = new std::unique_ptr<TPrinter>;
  return *printer;
}
}  // namespace

TPrinter* Printer() {
  if (!PrinterObject()) PrinterObject() = std::make_unique<TPrinter>();
  return PrinterObject().get();
}

std::unique_ptr<TPrinter> SetPrinterObject(std::unique_ptr<TPrinter> printer) {
  // Passing null makes the next Printer() call create a fresh object.
  std::swap(PrinterObject(), printer);
  return printer;
}

}  // namespace kel
