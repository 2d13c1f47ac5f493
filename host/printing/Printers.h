// The printer object and the printer as a text device.
//
// Printer() is the application's one TPrinter: the printers the platform offers, the current one
// with its device mode (paper, orientation, copies), and the job being printed, whose pages are
// drawn on Canvas() in device pixels of the printable area.
//
// AssignPrn makes a text file of the printer: Rewrite starts a job, each line written goes to the
// printer canvas in the canvas's font at that moment, a page that is full starts the next,
// CloseFile ends the job. Every step that fails raises EInOutError.
#pragma once
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "host/graphics/Graphics.h"
#include "host/objects/Strings.h"
#include "host/printing/PrintDevices.h"
#include "host/printing/PrintRecords.h"

namespace kel {

KEL_EXCEPTION(EPrinter, Exception);
// A job that the person cancelled in its progress window (an input/output error of the file).
KEL_EXCEPTION(EPrintCancelled, EInOutError);

enum class TPrinterOrientation : uint8_t { Portrait, Landscape };

class TPrinter : public TObject {
 public:
  TPrinter();
  ~TPrinter() override;
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // The names of the printers, as the platform lists them (read again by Refresh).
  TStrings* Printers();
  void Refresh();
  // The current printer's position in Printers(); -1 sets the default printer.
  int PrinterIndex();
  void SetPrinterIndex(int Value);
  const TPrinterInfo& Current();

  // The current printer's device, driver and port names, each into a buffer of 80 bytes (longer
  // names are cut), and its device-mode block, which stays the printer object's.
  static constexpr size_t kNameBufferSize = 80;
  void GetPrinter(char* ADevice, char* ADriver, char* APort, HGLOBAL& ADeviceMode);
  // Switches to the named printer and takes over ADeviceMode (0: the printer's defaults). Raises
  // EPrinter for an unknown printer or an unreadable device-mode block, which then stays the
  // caller's. A port given replaces the printer's own (the PDF printer writes to its port), also
  // after switching to another printer and back.
  void SetPrinter(const char* ADevice, const char* ADriver, const char* APort, HGLOBAL ADeviceMode);

  // The current printer's settings.
  const TPaperInfo& Paper();
  void SetPaper(int16_t Code);  // EPrinter when the printer has no such paper
  TPrinterOrientation Orientation();
  void SetOrientation(TPrinterOrientation Value);
  int Copies();
  void SetCopies(int Value);
  const std::string& Port();
  // Gives the current printer the port the application (or the print dialog) chose for it: the
  // file the PDF printer writes. It stays that printer's, also after switching away and back.
  void SetPort(const std::string& Value);
  // Printing to a file (the print dialog's "Print to file"): the next jobs go to this file
  // whatever the printer, until it is set empty again.
  const std::string& PrintToFile() const { return FPrintToFile; }
  void SetPrintToFile(const std::string& Value) { FPrintToFile = Value; }
  // Whether a printer (-1: the current one) writes its documents to a file named by its port,
  // and the port the application chose for it (empty when none).
  bool WritesFile(int Index = -1);
  std::string ChosenPort(int Index = -1);

  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }

  // A job: BeginDoc, pages drawn on Canvas and separated by NewPage, EndDoc (or Abort).
  void BeginDoc();
  void NewPage();
  void EndDoc();
  void Abort();
  bool Printing() const { return FJob != nullptr; }
  bool Aborted() const { return FAborted; }
  int PageNumber() const { return FPageNumber; }
  TCanvas* Canvas() const { return FCanvas.get(); }
  // The printable area of a page in device pixels, and the device's resolution.
  int PageWidth();
  int PageHeight();
  int PixelsPerInch();

  // The margins of text printed through AssignPrn, from each edge of the sheet in micrometres
  // (page setup's margins); one below 0 is the default of half an inch.
  struct TMargins {
    int32_t Left = -1, Top = -1, Right = -1, Bottom = -1;
  };
  const TMargins& MarginsUm() const { return FMargins; }
  void SetMarginsUm(const TMargins& Value) { FMargins = Value; }
  static constexpr int32_t kDefaultMarginUm = 12700;
  // How long a job printed through AssignPrn runs before a window shows its progress with a
  // Cancel button (Cancel ends the job with EPrintCancelled).
  std::chrono::milliseconds ProgressDelay() const { return FProgressDelay; }
  void SetProgressDelay(std::chrono::milliseconds Value) { FProgressDelay = Value; }
  // Where that text goes on a page: inside the margins, in device pixels of the printable area
  // (a margin the printer cannot print in becomes the edge of the printable area).
  TRect TextArea();

 private:
  class TJobSink;
  void Load();
  void Select(size_t index);
  TPrintJobSettings Settings();
  void CheckPrinting(bool printing) const;
  void WriteDevMode();

  bool FLoaded = false;
  std::vector<TPrinterInfo> FInfos;
  std::unique_ptr<TStringList> FNames;
  size_t FIndex = 0;
  int16_t FPaper = 0;
  bool FLandscape = false;
  int FCopies = 1;
  std::string FPort;
  HGLOBAL FDevMode = 0;
  std::string FTitle;
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TJobSink> FSink;
  std::unique_ptr<TDeviceContext> FDC;
  std::unique_ptr<TPrintJob> FJob;
  TPageGeometry FGeometry;
  TMargins FMargins;
  std::string FPrintToFile;
  std::chrono::milliseconds FProgressDelay{500};
  // Ports the application gave printers (the PDF printer's file), kept when it switches back.
  std::map<std::string, std::string> FChosenPorts;
  int FPageNumber = 0;
  bool FAborted = false;
};

// The application's printer object, made on first use.
TPrinter* Printer();
// Replaces the printer object (for instance after the platform changed); returns the old one.
std::unique_ptr<TPrinter> SetPrinterObject(std::unique_ptr<TPrinter> printer);

class TTextDevice;

// A text file that may be assigned to the printer.
class TextFile {
 public:
  TextFile();
  ~TextFile();  // a job still open is aborted
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  std::unique_ptr<TTextDevice> Device;
};

void AssignPrn(TextFile& F);
// Opens for writing: starts the print job.
void Rewrite(TextFile& F);
void Write(TextFile& F, const std::string& S);
void Writeln(TextFile& F, const std::string& S = {});
// Ends the job (a partial last line is printed first).
void CloseFile(TextFile& F);

}  // namespace kel
