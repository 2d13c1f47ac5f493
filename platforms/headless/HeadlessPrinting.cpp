// Headless printing: a job is a record of its pages' drawing that tests and tools can read.
#include "host/base/Exceptions.h"
#include "host/printing/PrintRecords.h"
#include "platforms/headless/HeadlessPlatform.h"

namespace kel {

namespace {

// A print job that writes its pages into the platform's Jobs. It holds the record's index, not a
// reference, because later jobs pushed onto Jobs may move the records.
class RecordedJob : public TPrintJob {
 public:
  RecordedJob(HeadlessPlatform& platform, size_t record, int failAtPage)
      : FPlatform(platform), FRecord(record), FFailAtPage(failAtPage) {
    // Page 1 exists from the start, so drawing before any NewPage has somewhere to go.
    Record().Pages.emplace_back();
  }
  void Draw(const TDrawOp& op) override { Record().Pages.back().push_back(op); }
  void NewPage() override {
    // The page about to start is the current count plus one. With FailAtPage 2, the first NewPage
    // computes 2 and throws, so the job keeps page 1 only. FailAtPage 1 never reaches here:
    // StartPrintJob refuses it.
    const int next = static_cast<int>(Record().Pages.size()) + 1;
    if (FFailAtPage && next >= FFailAtPage) throw EInOutError("the printer jammed at page " + std::to_string(next));
    Record().Pages.emplace_back();
  }
  void End() override { Record().Ended = true; }
  void Abort() noexcept override { Record().Aborted = true; }

 private:
  // at() throws if Jobs has been shrunk below this job's index.
  TPrintJobRecord& Record() { return FPlatform.Jobs.at(FRecord); }
  HeadlessPlatform& FPlatform;
  size_t FRecord;
  int FFailAtPage;
};

TPrinterInfo Printer(const std::string& name, const std::string& port, bool isDefault) {
  TPrinterInfo p;
  p.Name = name, p.Driver = "kel-record", p.Port = port, p.IsDefault = isDefault;
  for (int16_t code : {DMPAPER_LETTER, DMPAPER_LEGAL, DMPAPER_A4, DMPAPER_A5, DMPAPER_ENV_10, DMPAPER_ENV_DL})
    p.Papers.push_back(*FindStandardPaper(code));
  p.DefaultPaper = DMPAPER_LETTER;
  // A quarter inch in micrometres: 0.25 × 25400.
  p.MinMarginUm = 6350;
  p.Dpi = 300;
  return p;
}

}  // namespace

std::vector<THeadlessPrinter> HeadlessPrinters() {
  // The FailAtPage values 0, 1 and 2 make these three printers never fail, refuse the job, and jam
  // at page 2.
  return {{Printer("Headless Printer", "record:", true), 0},
          {Printer("Offline Printer", "offline:", false), 1},
          {Printer("Jammed Printer", "jammed:", false), 2}};
}

std::vector<TPrinterInfo> HeadlessPlatform::Printers() {
  std::vector<TPrinterInfo> out;
  for (const auto& p : PrinterList) out.push_back(p.Info);
  return out;
}

std::unique_ptr<TPrintJob> HeadlessPlatform::StartPrintJob(const TPrintJobSettings& settings) {
  int failAt = 0;
  bool found = false;
  for (const auto& p : PrinterList)
    if (p.Info.Name == settings.Printer.Name) failAt = p.FailAtPage, found = true;
  if (!found) throw EInOutError("the printer \"" + settings.Printer.Name + "\" is not there");
  // Offline is refused before a record is pushed, so it leaves no entry in Jobs.
  if (failAt == 1) throw EInOutError("the printer \"" + settings.Printer.Name + "\" is offline");
  Jobs.push_back({settings, {}, false, false});
  // The index of the record just pushed.
  return std::make_unique<RecordedJob>(*this, Jobs.size() - 1, failAt);
}

}  // namespace kel
