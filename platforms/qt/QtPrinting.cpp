// Printing through Qt print support: every printer queue the machine has, and always a "PDF
// file" printer that writes a PDF document to its port (a file name), so that a machine without
// a printer can print too.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>

#include "host/base/AtomicSave.h"
#include "host/printing/PrintDevices.h"
#include "host/printing/PrintRecords.h"
#include "platforms/qt/QtInternal.h"
#include "platforms/qt/QtPrintModule.h"

namespace kel::qt {

namespace {

constexpr const char* kPdfPrinterName = "PDF file";
constexpr const char* kPdfDefaultFile = "kel-printout.pdf";
constexpr int kPrinterDpi = 300;

TPaperInfo PaperOf(const QPageSize& size) {
  TPaperInfo p;
  p.Code = static_cast<int16_t>(size.windowsId());
  if (const TPaperInfo* known = FindStandardPaper(p.Code)) return *known;
  p.Name = FromQ(size.name());
  const QSizeF mm = size.size(QPageSize::Millimeter);
  p.WidthUm = static_cast<int32_t>(mm.width() * 1000);
  p.HeightUm = static_cast<int32_t>(mm.height() * 1000);
  p.Envelope = size.name().contains("Env", Qt::CaseInsensitive);
  return p;
}

TPrinterInfo PdfPrinter() {
  TPrinterInfo p;
  p.Name = kPdfPrinterName, p.Driver = "pdf", p.Port = kPdfDefaultFile;
  p.Papers = StandardPapers();
  p.DefaultPaper = DMPAPER_A4;
  p.Dpi = kPrinterDpi;
  return p;
}

QPageSize ToQPageSize(const TPaperInfo& paper) {
  const QPageSize::PageSizeId id = QPageSize::id(paper.Code);
  if (id != QPageSize::Custom) return QPageSize(id);
  return QPageSize(QSizeF(paper.WidthUm / 1000.0, paper.HeightUm / 1000.0), QPageSize::Millimeter, ToQ(paper.Name));
}

class QtPrintJob : public TPrintJob {
 public:
  explicit QtPrintJob(const TPrintJobSettings& s) : FPdf(s.Printer.Driver == "pdf" || s.ToFile) {
    if (FPdf) {
      FPrinter.setOutputFormat(QPrinter::PdfFormat);
      FFile = QString::fromStdString(s.OutputFile.empty() ? kPdfDefaultFile : s.OutputFile);
      // The document is written aside and put in place whole when it ends, so a job that fails
      // or is given up leaves an earlier file of that name as it was.
      FTemp.setFileTemplate(QDir::tempPath() + "/kel-print-XXXXXX.pdf");
      if (!FTemp.open()) throw EInOutError("cannot make a temporary file for the PDF " + FromQ(FFile));
      FTemp.close();
      FPrinter.setOutputFileName(FTemp.fileName());
    } else {
      FPrinter.setPrinterName(ToQ(s.Printer.Name));
    }
    FPrinter.setResolution(s.Printer.Dpi);
    FPrinter.setDocName(ToQ(s.Title));
    FPrinter.setCopyCount(s.Copies);
    FPrinter.setFullPage(false);
    const double edge = s.Printer.MinMarginUm / 1000.0;
    FPrinter.setPageLayout(QPageLayout(ToQPageSize(s.Paper),
                                       s.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       QMarginsF(edge, edge, edge, edge), QPageLayout::Millimeter));
    if (!FPainter.begin(&FPrinter))
      throw EInOutError("cannot print on \"" + s.Printer.Name + "\"" + (FPdf ? " to " + s.OutputFile : ""));
  }
  ~QtPrintJob() override {
    if (FPainter.isActive()) Abort();
  }

  void Draw(const TDrawOp& op) override {
    const QRect r(QPoint(op.Rect.Left, op.Rect.Top), QPoint(op.Rect.Right - 1, op.Rect.Bottom - 1));
    QPen pen = op.Pen == clNone ? QPen(Qt::NoPen) : QPen(ToQColor(op.Pen), op.PenWidth);
    if (op.Dotted) pen.setStyle(Qt::DotLine);
    FPainter.setPen(pen);
    FPainter.setBrush(op.Brush == clNone ? QBrush(Qt::NoBrush) : QBrush(ToQColor(op.Brush)));
    switch (op.Kind) {
      case TDrawOp::Text: {
        TFont font;
        font.SetName(op.Font.Name), font.SetSize(op.Font.Size), font.SetStyle(TFontStyles::FromBits(op.Font.Style));
        // The model's sizes are pixels at 96 per inch: the same length in the printer's pixels.
        QFont printed(ToQFont(font), &FPrinter);
        printed.setPixelSize(
            std::max(1, static_cast<int>(std::lround(std::abs(font.Height()) * FPrinter.resolution() / 96.0))));
        FPainter.setFont(printed);
        FPainter.setPen(ToQColor(op.Font.Color));
        FPainter.drawText(op.Rect.Left, op.Rect.Top + FPainter.fontMetrics().ascent(), ToQ(op.Str));
        break;
      }
      case TDrawOp::Rectangle:
        FPainter.drawRect(r);
        break;
      case TDrawOp::FillRect:
        FPainter.fillRect(r, FPainter.brush());
        break;
      case TDrawOp::Line:
        FPainter.drawLine(op.Rect.Left, op.Rect.Top, op.Rect.Right, op.Rect.Bottom);
        break;
    }
  }

  void NewPage() override {
    if (!FPrinter.newPage()) throw EInOutError("the printer refused a new page");
  }

  void End() override {
    if (!FPainter.end()) throw EInOutError("the printer could not finish the document");
    if (!FPdf) return;
    // The PDF writer ends well even when its writes failed (a full disk, a size limit): the
    // document is whole only when its file ends with the end-of-file mark. The caller aborts.
    if (!WholePdf()) throw EInOutError("the PDF file " + FromQ(FFile) + " could not be written whole");
    SaveFileAtomically(FromQ(FFile), [&](const TWriteBytes& write) {
      QFile written(FTemp.fileName());
      if (!written.open(QIODevice::ReadOnly)) throw EInOutError("cannot read the PDF written for " + FromQ(FFile));
      while (!written.atEnd()) {
        const QByteArray chunk = written.read(1 << 20);
        if (chunk.isEmpty() && written.error() != QFileDevice::NoError)
          throw EInOutError("cannot read the PDF written for " + FromQ(FFile));
        write(std::string_view(chunk.constData(), static_cast<size_t>(chunk.size())));
      }
    });
  }

  // The file aside goes with the job; what the port names is never touched.
  void Abort() noexcept override {
    FPrinter.abort();
    if (FPainter.isActive()) FPainter.end();
  }

 private:
  bool WholePdf() const {
    QFile file(FTemp.fileName());
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    if (size < 16 || !file.seek(std::max<qint64>(0, size - 32))) return false;
    return file.readAll().contains("%%EOF");
  }

  bool FPdf;
  QString FFile;
  QTemporaryFile FTemp;
  QPrinter FPrinter{QPrinter::HighResolution};
  QPainter FPainter;
};

}  // namespace

std::vector<TPrinterInfo> QtPrinters() {
  std::vector<TPrinterInfo> out;
  const QString defaultName = QPrinterInfo::defaultPrinterName();
  for (const QPrinterInfo& q : QPrinterInfo::availablePrinters()) {
    TPrinterInfo p;
    p.Name = FromQ(q.printerName());
    p.Driver = FromQ(q.makeAndModel());
    p.Port = "cups:" + p.Name;
    for (const QPageSize& size : q.supportedPageSizes())
      if (size.windowsId() > 0) p.Papers.push_back(PaperOf(size));
    if (p.Papers.empty()) p.Papers = StandardPapers();
    p.DefaultPaper = static_cast<int16_t>(q.defaultPageSize().windowsId());
    if (!p.FindPaper(p.DefaultPaper)) p.DefaultPaper = p.Papers.front().Code;
    p.MinMarginUm = 4230;  // a sixth of an inch: what most printers cannot reach
    p.Dpi = kPrinterDpi;
    p.IsDefault = q.printerName() == defaultName;
    out.push_back(std::move(p));
  }
  out.push_back(PdfPrinter());
  if (std::none_of(out.begin(), out.end(), [](const TPrinterInfo& p) { return p.IsDefault; }))
    out.back().IsDefault = true;
  return out;
}

std::unique_ptr<TPrintJob> QtStartPrintJob(const TPrintJobSettings& settings) {
  EnsureApplication();
  return std::make_unique<QtPrintJob>(settings);
}

const void* PrintModuleEntry() {
  static const TQtPrintModule module{&QtPrinters, &QtStartPrintJob};
  return &module;
}

}  // namespace kel::qt
