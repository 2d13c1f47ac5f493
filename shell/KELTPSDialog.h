// The page setup dialog component: paper size and margins in millimetres or inches, the
// sample page painted by the application if it likes, the Printer button taken over if it likes,
// and the printer object switched to the user's choice on OK.
//
// Assigning a whole TKELMargins or TKELPaperSize (SetMargins, SetMinMargins, SetPaperSize)
// copies its values through the setters into the dialog's own object, which stays the same
// object with the same OnChange handler; assigning null changes nothing.
#pragma once
#include <functional>
#include <memory>

#include "core/KELDialogClass.h"
#include "host/dialogs/CommonDialogs.h"
#include "host/printing/PageSetup.h"

namespace kel {

class TKELMargins : public TGraphicsObject {
  KEL_CLASS(TKELMargins)
 public:
  double Left() const { return FLeft; }
  double Right() const { return FRight; }
  double Top() const { return FTop; }
  double Bottom() const { return FBottom; }
  // A value from 0 up (and finite) is stored rounded to three decimals; any other is ignored.
  // Either way the change notification is raised.
  void SetLeft(double Value) { Store(FLeft, Value); }
  void SetRight(double Value) { Store(FRight, Value); }
  void SetTop(double Value) { Store(FTop, Value); }
  void SetBottom(double Value) { Store(FBottom, Value); }

 private:
  void Store(double& field, double value);
  double FBottom = 0, FLeft = 0, FTop = 0, FRight = 0;
};

class TKELPaperSize : public TGraphicsObject {
  KEL_CLASS(TKELPaperSize)
 public:
  double Width() const { return FWidth; }
  double Height() const { return FHeight; }
  // Stored as given; the change notification is raised.
  void SetWidth(double Value) { FWidth = Value, Changed(); }
  void SetHeight(double Value) { FHeight = Value, Changed(); }

 private:
  double FHeight = 0, FWidth = 0;
};

enum TKELPageSetupOption : uint8_t {
  poDefaultMinMargins,
  poDisableMargins,
  poDisableOrientation,
  poDisablePagePainting,
  poDisablePaper,
  poDisablePrinter,
  poNoWarning,
  poShowHelp
};
KEL_ENUM(TKELPageSetupOption, "poDefaultMinMargins", "poDisableMargins", "poDisableOrientation",
         "poDisablePagePainting", "poDisablePaper", "poDisablePrinter", "poNoWarning", "poShowHelp");
using TKELPageSetupOptions = TSet<TKELPageSetupOption>;
enum TKELPaperType : uint8_t { ptPaper, ptEnvelope };
KEL_ENUM(TKELPaperType, "ptPaper", "ptEnvelope");
enum TKELPaperOrientation : uint8_t { poPortrait, poLandscape };
KEL_ENUM(TKELPaperOrientation, "poPortrait", "poLandscape");
enum TKELPrinterType : uint8_t { ptDotMatrix, ptHPPCL };
KEL_ENUM(TKELPrinterType, "ptDotMatrix", "ptHPPCL");
enum TKELPaintWhat : uint8_t { pwFullPage, pwMinimumMargins, pwMargins, pwGreekText, pwEnvStamp, pwYAFullPage };
KEL_ENUM(TKELPaintWhat, "pwFullPage", "pwMinimumMargins", "pwMargins", "pwGreekText", "pwEnvStamp", "pwYAFullPage");
enum TKELMeasurements : uint8_t { pmMillimeters, pmInches };
KEL_ENUM(TKELMeasurements, "pmMillimeters", "pmInches");

// The page setup record the dialog is working with.
using PKELDlgData = PAGESETUPDLGA*;
// Traced as the values a handler reads from it.
std::string EventArgJson(const PAGESETUPDLGA* data);

using TKELPrinterEvent = std::function<void(TObject* Sender, HWND Wnd)>;
using TKELInitPaintPageEvent =
    std::function<bool(TObject* Sender, int16_t PaperSize, TKELPaperType PaperType,
                       TKELPaperOrientation PaperOrientation, TKELPrinterType PrinterType, PKELDlgData pSetupData)>;
using TKELPaintPageEvent = std::function<bool(TObject* Sender, TKELPaintWhat PaintWhat, TCanvas* Canvas, TRect Rect)>;

// The dialog's flags for a set of options and a unit, with or without the paint hook.
DWORD PageSetupFlags(TKELPageSetupOptions Options, TKELMeasurements Measurements, bool PaintHook);
// value × factor as the nearest integer, halves to the even one; NaN gives 0 and values beyond
// the record's 32-bit range the nearest end of it.
int32_t ToDialogUnits(double value, int factor);

class TKELPageSetupDialog : public TCommonDialog {
  KEL_CLASS(TKELPageSetupDialog)
 public:
  explicit TKELPageSetupDialog(TComponent* AOwner);

  TKELMargins* MinMargins() const { return FMinMargins.get(); }
  void SetMinMargins(const TKELMargins* Value);
  TKELMargins* Margins() const { return FMargins.get(); }
  void SetMargins(const TKELMargins* Value);
  TKELPaperSize* PaperSize() const { return FPaperSize.get(); }
  void SetPaperSize(const TKELPaperSize* Value);
  const TKELAboutDlgsStr& About() const { return FAbout; }
  void SetAbout(const TKELAboutDlgsStr& v) { FAbout = v.substr(0, KELShortStringMax); }
  TKELPageSetupOptions Options() const { return FOptions; }
  void SetOptions(TKELPageSetupOptions v) { FOptions = v; }
  TKELMeasurements Measurements() const { return FMeasurements; }
  void SetMeasurements(TKELMeasurements v) { FMeasurements = v; }
  const TKELPrinterEvent& OnPrinter() const { return FOnPrinter; }
  void SetOnPrinter(TKELPrinterEvent e) { FOnPrinter = std::move(e); }
  const TKELInitPaintPageEvent& OnInitPaintPage() const { return FOnInitPaintPage; }
  void SetOnInitPaintPage(TKELInitPaintPageEvent e) { FOnInitPaintPage = std::move(e); }
  const TKELPaintPageEvent& OnPaintPage() const { return FOnPaintPage; }
  void SetOnPaintPage(TKELPaintPageEvent e) { FOnPaintPage = std::move(e); }

  // Passed to the dialog as the record's custom data (zero-extended), for the paint handlers.
  uint32_t CustomData() const { return FCustomData; }
  void SetCustomData(uint32_t v) { FCustomData = v; }

  // True when the user closed the dialog with OK.
  bool Execute() override;
  // The whole run with the given dialog function (Execute passes PageSetupDlgA).
  bool DoExecute(BOOL (*DialogFunc)(PAGESETUPDLGA*));
  // OnPrinter with the dialog window, if assigned (then True).
  virtual bool Printer(HWND Wnd);
  // Printer, with an exception it raises reported through Application.HandleException (then False).
  bool DoPrinter(HWND Wnd);

  // The one hook routine of both hooks; it works on the dialog whose Execute is running.
  static UINT_PTR PageSetupHook(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam);
  // That dialog, or null.
  static TKELPageSetupDialog* CurrentDialog();

 private:
  int Factor() const { return FMeasurements == pmMillimeters ? 100 : 1000; }
  bool PaintHooked() const { return FOnInitPaintPage && FOnPaintPage; }

  std::unique_ptr<TKELMargins> FMinMargins;
  std::unique_ptr<TKELMargins> FMargins;
  std::unique_ptr<TKELPaperSize> FPaperSize;
  TKELAboutDlgsStr FAbout;
  TKELPageSetupOptions FOptions{poDefaultMinMargins, poShowHelp};
  TKELMeasurements FMeasurements = pmInches;
  uint32_t FCustomData = 0;
  TKELPrinterEvent FOnPrinter;
  TKELInitPaintPageEvent FOnInitPaintPage;
  TKELPaintPageEvent FOnPaintPage;
};

}  // namespace kel
