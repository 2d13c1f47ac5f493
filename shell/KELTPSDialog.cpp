/*
 * Provides a page setup dialog component together with its margin and paper size objects.
 * DoExecute converts sizes from the component's doubles to the dialog's integer units, shows the
 * dialog through TaskModalDialog with a copy of the current printer's device mode, and reads the
 * results back on OK. It also passes the margins in micrometres to the printer object and hands it
 * the chosen device. A single static Current pointer, set for the length of the dialog, lets the
 * static PageSetupHook reach the running component for the printer button, page painting and
 * centring.
 */
#include "shell/KELTPSDialog.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "host/base/ScopeGuard.h"
#include "host/base/SysUtils.h"
#include "host/printing/Printers.h"

namespace kel {

KEL_DEFINE_CLASS(TKELMargins, TGraphicsObject, Property("Left", &TKELMargins::Left, &TKELMargins::SetLeft),
                 Property("Right", &TKELMargins::Right, &TKELMargins::SetRight),
                 Property("Top", &TKELMargins::Top, &TKELMargins::SetTop),
                 Property("Bottom", &TKELMargins::Bottom, &TKELMargins::SetBottom))

void TKELMargins::Store(double& field, double value) {
  // "0.000" and back: the nearest number with three decimals, whatever the process locale.
  if (value >= 0 && std::isfinite(value)) field = StrToFloat(FormatFloat("0.000", value));
  // A negative, NaN or infinite value leaves the field unchanged, yet Changed still runs. A value
  // of 1.23456 is stored as 1.235.
  Changed();
}

KEL_DEFINE_CLASS(TKELPaperSize, TGraphicsObject, Property("Width", &TKELPaperSize::Width, &TKELPaperSize::SetWidth),
                 Property("Height", &TKELPaperSize::Height, &TKELPaperSize::SetHeight))

std::string EventArgJson(const PAGESETUPDLGA* d) {
  if (!d) return "null";
  auto rect = [](const RECT& r) {
    return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + "]";
  };
  // Example output:
  // {"Flags":1234,"ptPaperSize":[8500,11000],"rtMargin":[1000,1000,1000,1000],"lCustData":0}.
  return "{\"Flags\":" + std::to_string(d->Flags) + ",\"ptPaperSize\":[" + std::to_string(d->ptPaperSize.x) + "," +
         std::to_string(d->ptPaperSize.y) + "],\"rtMargin\":" + rect(d->rtMargin) +
         ",\"lCustData\":" + std::to_string(d->lCustData) + "}";
}

KEL_DEFINE_CLASS(TKELPageSetupDialog, TCommonDialog,
                 Property("MinMargins", &TKELPageSetupDialog::MinMargins, &TKELPageSetupDialog::SetMinMargins),
                 Property("Margins", &TKELPageSetupDialog::Margins, &TKELPageSetupDialog::SetMargins),
                 Property("PaperSize", &TKELPageSetupDialog::PaperSize, &TKELPageSetupDialog::SetPaperSize),
                 Property("About", &TKELPageSetupDialog::About, &TKELPageSetupDialog::SetAbout)
                     .Type("TKELAboutDlgsStr")
                     .Stored(false),
                 Property("Options", &TKELPageSetupDialog::Options, &TKELPageSetupDialog::SetOptions)
                     .Default(TKELPageSetupOptions{poDefaultMinMargins, poShowHelp}),
                 Property("Measurements", &TKELPageSetupDialog::Measurements, &TKELPageSetupDialog::SetMeasurements)
                     .Default(pmInches),
                 Property("OnPrinter", &TKELPageSetupDialog::OnPrinter, &TKELPageSetupDialog::SetOnPrinter)
                     .Type("TKELPrinterEvent")
                     .Args({"Sender", "Wnd"})
                     .ChangesBehaviour(),
                 Property("OnInitPaintPage", &TKELPageSetupDialog::OnInitPaintPage,
                          &TKELPageSetupDialog::SetOnInitPaintPage)
                     .Type("TKELInitPaintPageEvent")
                     .Args({"Sender", "PaperSize", "PaperType", "PaperOrientation", "PrinterType", "pSetupData"})
                     .ChangesBehaviour(),
                 Property("OnPaintPage", &TKELPageSetupDialog::OnPaintPage, &TKELPageSetupDialog::SetOnPaintPage)
                     .Type("TKELPaintPageEvent")
                     .Args({"Sender", "PaintWhat", "Canvas", "Rect"})
                     .ChangesBehaviour())

DWORD PageSetupFlags(TKELPageSetupOptions Options, TKELMeasurements Measurements, bool PaintHook) {
  // Indexed by the TKELPageSetupOption ordinal, so its order must follow the enum's order; options
  // past its end add no flag.
  static constexpr DWORD optionFlags[] = {PSD_DEFAULTMINMARGINS,   PSD_DISABLEMARGINS, PSD_DISABLEORIENTATION,
                                          PSD_DISABLEPAGEPAINTING, PSD_DISABLEPAPER,   PSD_DISABLEPRINTER,
                                          PSD_NOWARNING,           PSD_SHOWHELP};
  // PSD_MARGINS is always set, so the dialog uses rtMargin as the starting margins. The setup hook
  // is always on, so the printer button and centring always go through PageSetupHook.
  DWORD flags = PSD_MARGINS | PSD_ENABLEPAGESETUPHOOK;
  for (size_t i = 0; i < std::size(optionFlags); ++i)
    if (Options.Contains(static_cast<TKELPageSetupOption>(i))) flags |= optionFlags[i];
  // The units chosen here are the ones DoExecute later reads back from Flags to convert the
  // margins to micrometres.
  flags |= Measurements == pmMillimeters ? PSD_INHUNDREDTHSOFMILLIMETERS : PSD_INTHOUSANDTHSOFINCHES;
  if (PaintHook) flags |= PSD_ENABLEPAGEPAINTHOOK;
  return flags;
}

int32_t ToDialogUnits(double value, int factor) {
  // With a factor of 1000, 8.5 gives 8500. Products outside the int32 range are clamped before the
  // cast, so the conversion stays defined; NaN gives 0.
  const double product = value * factor;
  if (std::isnan(product)) return 0;
  constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  if (product <= lo) return std::numeric_limits<int32_t>::min();
  if (product >= hi) return std::numeric_limits<int32_t>::max();
  // nearbyint rounds as the floating-point environment says: to nearest, halves to even.
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(product);
  std::fesetround(saved);
  return static_cast<int32_t>(rounded);
}

namespace {
TKELPageSetupDialog*& Current() {
  // One pointer for the whole process. DoExecute sets it and restores the previous value, so a
  // dialog opened from inside another returns control correctly.
  static TKELPageSetupDialog* current = nullptr;
  return current;
}
}  // namespace

TKELPageSetupDialog* TKELPageSetupDialog::CurrentDialog() { return Current(); }

TKELPageSetupDialog::TKELPageSetupDialog(TComponent* AOwner)
    : TCommonDialog(AOwner),
      FMinMargins(std::make_unique<TKELMargins>()),
      FMargins(std::make_unique<TKELMargins>()),
      FPaperSize(std::make_unique<TKELPaperSize>()) {}

namespace {
void CopyMargins(TKELMargins& to, const TKELMargins* from) {
  // A null pointer or the object itself is ignored. Copying goes through the setters, so each
  // value passes through them as any other assignment would.
  if (!from || from == &to) return;
  to.SetLeft(from->Left()), to.SetTop(from->Top()), to.SetRight(from->Right()), to.SetBottom(from->Bottom());
}
}  // namespace

void TKELPageSetupDialog::SetMinMargins(const TKELMargins* Value) { CopyMargins(*FMinMargins, Value); }
void TKELPageSetupDialog::SetMargins(const TKELMargins* Value) { CopyMargins(*FMargins, Value); }
void TKELPageSetupDialog::SetPaperSize(const TKELPaperSize* Value) {
  if (!Value || Value == FPaperSize.get()) return;
  FPaperSize->SetWidth(Value->Width());
  FPaperSize->SetHeight(Value->Height());
}

bool TKELPageSetupDialog::Printer(HWND Wnd) {
  // The result tells the hook whether a handler took the click; without one, false leaves the
  // button to the dialog.
  if (!FOnPrinter) return false;
  FOnPrinter(this, Wnd);
  return true;
}

bool TKELPageSetupDialog::DoPrinter(HWND Wnd) {
  try {
    return Printer(Wnd);
  } catch (const std::exception& e) {
    Application->HandleException(e);
    return false;
  }
}

UINT_PTR TKELPageSetupDialog::PageSetupHook(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  TKELPageSetupDialog* dialog = Current();
  // Outside DoExecute there is no component, and 0 leaves every message to the dialog's own
  // handling.
  if (!dialog) return 0;
  if (Msg == WM_COMMAND && LOWORD(wParam) == psh3 && HIWORD(wParam) == BN_CLICKED)
    return dialog->DoPrinter(Wnd) ? 1 : 0;
  if (dialog->PaintHooked()) {
    if (Msg == WM_PSD_PAGESETUPDLG) {
      const unsigned bits = HIWORD(wParam);
      // The low word is read as a signed 16-bit paper size. In the high word, bit 8 picks envelope
      // over paper, bit 4 portrait over landscape, and bit 2 the HPPCL printer type over dot
      // matrix.
      return dialog->FOnInitPaintPage(dialog, static_cast<int16_t>(LOWORD(wParam)), bits & 0x8 ? ptEnvelope : ptPaper,
                                      bits & 0x4 ? poPortrait : poLandscape, bits & 0x2 ? ptHPPCL : ptDotMatrix,
                                      reinterpret_cast<PKELDlgData>(lParam))
                 ? 1
                 : 0;
    }
    if (Msg >= WM_PSD_FULLPAGERECT && Msg <= WM_PSD_YAFULLPAGERECT) {
      // TKELPaintWhat is the message's offset from WM_PSD_FULLPAGERECT, so its order must follow
      // those messages' order.
      const auto what = static_cast<TKELPaintWhat>(Msg - WM_PSD_FULLPAGERECT);
      TRect rect;
      // A null lParam leaves the rectangle at its default value.
      if (const auto* r = reinterpret_cast<const RECT*>(lParam)) rect = {r->left, r->top, r->right, r->bottom};
      // The canvas draws on the dialog's device context; it is freed however the handler leaves.
      auto canvas = std::make_unique<TCanvas>();
      canvas->SetHandle(static_cast<HDC>(wParam));
      return dialog->FOnPaintPage(dialog, what, canvas.get(), rect) ? 1 : 0;
    }
  }
  if (Msg != WM_INITDIALOG) return 0;
  // Centred across, a third of the free height from the top.
  RECT r;
  GetWindowRect(Wnd, &r);
  // A 1920 x 1080 screen and a 400 x 300 dialog give x 760 and y 260.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 3;
  SetWindowPos(Wnd, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 1;
}

bool TKELPageSetupDialog::Execute() { return DoExecute(&PageSetupDlgA); }

bool TKELPageSetupDialog::DoExecute(BOOL (*DialogFunc)(PAGESETUPDLGA*)) {
  // Zero-initialised, so any field not set below, and either device block, starts empty.
  PAGESETUPDLGA record{};
  record.lStructSize = sizeof(PAGESETUPDLGA);
  // The device blocks in the record are ours until the printer object takes the device mode.
  TScopeGuard blocks([&record] {
    // Whatever blocks are still in the record when DoExecute leaves are freed here. hDevMode is
    // cleared once the printer object has taken it, so only the names block is freed in that case.
    if (record.hDevMode) GlobalFree(record.hDevMode);
    if (record.hDevNames) GlobalFree(record.hDevNames);
  });

  record.Flags = PageSetupFlags(FOptions, FMeasurements, PaintHooked());
  record.lpfnPageSetupHook = &PageSetupHook;
  record.lpfnPagePaintHook = &PageSetupHook;
  record.hwndOwner = Application->Handle();

  char device[TPrinter::kNameBufferSize] = {}, driver[TPrinter::kNameBufferSize] = {},
       port[TPrinter::kNameBufferSize] = {};
  HGLOBAL mode = 0;
  kel::Printer()->GetPrinter(device, driver, port, mode);
  if (mode) {
    record.hDevNames = AllocDevNames({driver, device, port, false});
    const SIZE_T size = GlobalSize(mode);
    // The record gets its own copy of the printer's device mode. If the allocation fails, the
    // dialog gets the device names but no mode.
    if (const HGLOBAL copy = GlobalAlloc(GHND, size)) {
      record.hDevMode = copy;
      void* from = GlobalLock(mode);
      void* to = GlobalLock(copy);
      if (from && to) std::memcpy(to, from, size);
      if (from) GlobalUnlock(mode);
      if (to) GlobalUnlock(copy);
    }
  }

  record.lCustData = static_cast<LPARAM>(FCustomData);
  const int factor = Factor();
  record.ptPaperSize = {ToDialogUnits(FPaperSize->Width(), factor), ToDialogUnits(FPaperSize->Height(), factor)};
  auto toRect = [&](const TKELMargins& m) {
    return RECT{ToDialogUnits(m.Left(), factor), ToDialogUnits(m.Top(), factor), ToDialogUnits(m.Right(), factor),
                ToDialogUnits(m.Bottom(), factor)};
  };
  record.rtMinMargin = toRect(*FMinMargins);
  record.rtMargin = toRect(*FMargins);

  // Restoring the previous pointer on both the normal and the throwing path keeps Current correct
  // around nested dialogs.
  TKELPageSetupDialog* previous = Current();
  Current() = this;
  BOOL ok;
  try {
    ok = TaskModalDialog(DialogFunc, record);
  } catch (...) {
    Current() = previous;
    throw;
  }
  Current() = previous;
  // On Cancel or a dialog failure, no property and no printer setting changes.
  if (!ok) return false;

  // Results divide by the same factor used on the way in, so 8500 with a factor of 1000 reads back
  // as 8.5. MinMargins are read back along with Margins.
  const double f = factor;
  FPaperSize->SetWidth(record.ptPaperSize.x / f);
  FPaperSize->SetHeight(record.ptPaperSize.y / f);
  for (auto [margins, r] :
       {std::pair{FMinMargins.get(), record.rtMinMargin}, std::pair{FMargins.get(), record.rtMargin}}) {
    margins->SetLeft(r.left / f);
    margins->SetTop(r.top / f);
    margins->SetRight(r.right / f);
    margins->SetBottom(r.bottom / f);
  }
  // Text printed through the printer goes inside the margins chosen here.
  const double umPerUnit = (record.Flags & PSD_INHUNDREDTHSOFMILLIMETERS) ? 10.0 : 25.4;
  auto um = [&](int32_t v) { return static_cast<int32_t>(std::lround(v * umPerUnit)); };
  kel::Printer()->SetMarginsUm(
      {um(record.rtMargin.left), um(record.rtMargin.top), um(record.rtMargin.right), um(record.rtMargin.bottom)});
  if (record.hDevNames) {
    TDeviceNames names;
    // A names block that cannot be read raises EPrinter; the guard still frees both blocks on the
    // way out.
    if (!ReadDevNames(record.hDevNames, names)) throw EPrinter("the dialog returned a corrupt device names block");
    kel::Printer()->SetPrinter(names.Device.c_str(), names.Driver.c_str(), names.Port.c_str(), record.hDevMode);
    record.hDevMode = 0;  // the printer object's now
  }
  return true;
}

}  // namespace kel
