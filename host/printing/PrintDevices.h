// What the host knows of printers, and what it asks of a platform that prints: the printers a
// machine has (with their papers and margins), and print jobs that take drawing operations page
// by page. Lengths are in micrometres, so that inch and millimetre papers are both exact.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/graphics/DeviceContext.h"

namespace kel {

struct TPaperInfo {
  int16_t Code = 0;  // the standard paper code (DMPAPER_*)
  std::string Name;
  int32_t WidthUm = 0, HeightUm = 0;  // portrait
  bool Envelope = false;
};

// The standard papers, by code; null for a code not among them.
const std::vector<TPaperInfo>& StandardPapers();
const TPaperInfo* FindStandardPaper(int16_t code);

struct TPrinterInfo {
  std::string Name, Driver, Port;
  std::vector<TPaperInfo> Papers;  // never empty
  int16_t DefaultPaper = 0;
  int32_t MinMarginUm = 0;  // the printer's unprintable edge on each side
  int Dpi = 300;
  bool IsDefault = false;
  const TPaperInfo* FindPaper(int16_t code) const;
};

// What a job is printed with.
struct TPrintJobSettings {
  TPrinterInfo Printer;
  std::string Title;
  TPaperInfo Paper;
  bool Landscape = false;
  int Copies = 1;
  // Where a printer that writes files (the PDF printer) puts the document: its port.
  std::string OutputFile;
  // Printing to a file with any printer: the document goes to OutputFile (as a PDF) instead of
  // the printer.
  bool ToFile = false;
};

// A job in progress on one printer. The host draws a page's operations, then ends it; every
// call may raise EInOutError when the printer fails.
class TPrintJob {
 public:
  virtual ~TPrintJob() = default;
  virtual void Draw(const TDrawOp& op) = 0;
  virtual void NewPage() = 0;
  virtual void End() = 0;
  // Gives up the job; never raises.
  virtual void Abort() noexcept = 0;
};

// Page geometry in device pixels, paper and printable area, for the given settings.
struct TPageGeometry {
  int PaperWidth = 0, PaperHeight = 0;  // the whole sheet
  int PageWidth = 0, PageHeight = 0;    // the printable area
  int OffsetX = 0, OffsetY = 0;         // where the printable area starts on the sheet
};
TPageGeometry PageGeometryOf(const TPrintJobSettings& settings);

}  // namespace kel
