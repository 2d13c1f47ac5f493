// The page setup dialog: a form of ours over the platform's printers, driven by the record.
#include "host/printing/PageSetup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "host/base/SysUtils.h"
#include "host/controls/ChoiceCtrls.h"
#include "host/controls/ModalRun.h"
#include "host/dialogs/Dialogs.h"
#include "host/platform/Platform.h"
#include "host/printing/PrintDevices.h"

namespace kel {

namespace {

// The code CommDlgExtendedError reports, shared by every call in the process. PageSetupDlgA clears
// it at the start of each call and sets it from a null record or a thrown TFailure.
DWORD& LastError() {
  static DWORD error = 0;
  return error;
}

// Reports the script role "pagesetup", which sets it apart from the printer chooser's "printers".
class TPageSetupForm : public TForm {
  KEL_CLASS(TPageSetupForm)
 public:
  using TForm::TForm;
  std::string ScriptRole() const override { return "pagesetup"; }
};

class TPrinterChoiceForm : public TForm {
  KEL_CLASS(TPrinterChoiceForm)
 public:
  using TForm::TForm;
  std::string ScriptRole() const override { return "printers"; }
};

// Renders a RECT as a JSON object with lowercase field names, for the traced arguments of
// PageSetupDlgA.
std::string RectJson(const RECT& r) {
  return "{\"left\":" + std::to_string(r.left) + ",\"top\":" + std::to_string(r.top) +
         ",\"right\":" + std::to_string(r.right) + ",\"bottom\":" + std::to_string(r.bottom) + "}";
}

// Thrown inside a session to end it. PageSetupDlgA catches it, stores Code as the extended error
// and returns 0.
struct TFailure {
  DWORD Code;
};

// One run of the dialog: the state the user edits, and the window that shows it.
class TPageSetupSession {
 public:
  // FWork starts as a copy of the record, and only its Flags are amended here. The caller's record
  // is changed only by WriteRecord, after OK.
  explicit TPageSetupSession(PAGESETUPDLGA& record) : FRecord(record), FWork(record) {}

  // The order matters. ReadRecord validates and may throw before any window exists. BuildForm
  // needs the printer, paper and margins that ReadRecord settled. The setup hook gets
  // WM_INITDIALOG with the record's address before the form is shown. The result is 1 only after
  // OK and the write-back; cancel leaves the record untouched.
  BOOL Run() {
    ReadRecord();
    BuildForm();
    const HWND dlg = WindowHandle(FForm.get());
    // The hook places the window here; the form keeps the place it is given.
    if (SetupHook()) SetupHook()(dlg, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&FRecord));
    if (FForm->ShowModal() != mrOk) return 0;
    WriteRecord();
    return 1;
  }

 private:
  // Units per micrometre of the record.
  bool Inches() const { return FWork.Flags & PSD_INTHOUSANDTHSOFINCHES; }
  // Converts micrometres to the record's unit: thousandths of an inch (um / 25.4) or hundredths of
  // a millimetre (um / 10), so 25400 um gives 1000 or 2540. With up it rounds up, and the 1e-9
  // stops float noise on an exact value from adding a unit. Otherwise it rounds to nearest.
  int32_t ToUnits(int64_t um, bool up = false) const {
    const double v = Inches() ? um / 25.4 : um / 10.0;
    return static_cast<int32_t>(up ? std::ceil(v - 1e-9) : std::lround(v));
  }
  // The hook counts only when its enable flag is set. ReadRecord has already failed with
  // CDERR_NOHOOK when the flag is set and the pointer is null.
  LPPAGESETUPHOOK SetupHook() const {
    return (FRecord.Flags & PSD_ENABLEPAGESETUPHOOK) ? FRecord.lpfnPageSetupHook : nullptr;
  }
  LPPAGEPAINTHOOK PaintHook() const {
    return (FRecord.Flags & PSD_ENABLEPAGEPAINTHOOK) ? FRecord.lpfnPagePaintHook : nullptr;
  }
  // Relies on FPaper being one of FPrinter's paper codes, which UsePrinter and the paper box's
  // change handler keep true.
  const TPaperInfo& Paper() const { return *FPrinter.FindPaper(FPaper); }
  // The paper in the record's unit, turned as chosen.
  POINT PaperSize() const {
    // Width and height swap in landscape. A 210000 x 297000 um sheet in hundredths of a millimetre
    // gives 2100 x 2970, and turned gives 2970 x 2100.
    const int32_t w = ToUnits(Paper().WidthUm), h = ToUnits(Paper().HeightUm);
    return FLandscape ? POINT{h, w} : POINT{w, h};
  }

  // Validates the record and fills the session state. Each failure throws TFailure with the code
  // the call will report. With neither unit flag set, thousandths of an inch is assumed; both
  // flags together is an initialization error.
  void ReadRecord() {
    if (FRecord.lStructSize != sizeof(PAGESETUPDLGA)) throw TFailure{CDERR_STRUCTSIZE};
    if (((FRecord.Flags & PSD_ENABLEPAGESETUPHOOK) && !FRecord.lpfnPageSetupHook) ||
        ((FRecord.Flags & PSD_ENABLEPAGEPAINTHOOK) && !FRecord.lpfnPagePaintHook))
      throw TFailure{CDERR_NOHOOK};
    if (!(FWork.Flags & (PSD_INTHOUSANDTHSOFINCHES | PSD_INHUNDREDTHSOFMILLIMETERS)))
      FWork.Flags |= PSD_INTHOUSANDTHSOFINCHES;
    if ((FWork.Flags & PSD_INTHOUSANDTHSOFINCHES) && (FWork.Flags & PSD_INHUNDREDTHSOFMILLIMETERS))
      throw TFailure{CDERR_INITIALIZATION};

    // The printer: named by the device names, else by the device mode, else the default.
    std::string device;
    DEVMODEA mode{};
    const bool hasMode = FRecord.hDevMode != 0;
    // Device names take precedence over the device mode. Their port is remembered so that
    // WriteRecord can give it back if the same printer is still chosen.
    if (FRecord.hDevNames) {
      TDeviceNames names;
      if (!ReadDevNames(FRecord.hDevNames, names)) throw TFailure{PDERR_INITFAILURE};
      device = names.Device;
      FGivenPort = {names.Device, names.Port};
    }
    if (hasMode) {
      if (!ReadDevMode(FRecord.hDevMode, mode)) throw TFailure{PDERR_INITFAILURE};
      // The device mode's name field need not be null-terminated, so strnlen caps it at
      // CCHDEVICENAME.
      if (device.empty())
        device.assign(reinterpret_cast<const char*>(mode.dmDeviceName),
                      strnlen(reinterpret_cast<const char*>(mode.dmDeviceName), CCHDEVICENAME));
    }
    FPrinters = CurrentPlatform().Printers();
    // With no printers the dialog cannot open. A warning is shown unless PSD_NOWARNING is set, and
    // the call fails with PDERR_NODEFAULTPRN.
    if (FPrinters.empty()) {
      if (!(FRecord.Flags & PSD_NOWARNING))
        MessageDlg("No printers are installed. Add a printer first.", mtWarning, {mbOK}, 0);
      throw TFailure{PDERR_NODEFAULTPRN};
    }
    // With no name given, the printer marked as default is sought, falling back to the first. A
    // given name that matches none fails with PDERR_PRINTERNOTFOUND rather than picking another
    // printer.
    auto it = std::find_if(FPrinters.begin(), FPrinters.end(),
                           [&](const TPrinterInfo& p) { return device.empty() ? p.IsDefault : p.Name == device; });
    if (it == FPrinters.end() && device.empty()) it = FPrinters.begin();
    if (it == FPrinters.end()) throw TFailure{PDERR_PRINTERNOTFOUND};
    UsePrinter(*it);
    // Paper, orientation and copies come from the device mode only for the fields it marks. A
    // paper this printer lacks, or a copy count of 0 or less, is ignored, keeping what UsePrinter
    // chose.
    if (hasMode) {
      if ((mode.dmFields & DM_PAPERSIZE) && FPrinter.FindPaper(mode.dmPaperSize)) FPaper = mode.dmPaperSize;
      if (mode.dmFields & DM_ORIENTATION) FLandscape = mode.dmOrientation == DMORIENT_LANDSCAPE;
      if ((mode.dmFields & DM_COPIES) && mode.dmCopies > 0) FCopies = mode.dmCopies;
    }
    // Without PSD_MARGINS every margin starts at one inch, which is 1000 or 2540 in the record's
    // unit. Any margin below the minimum is then raised to it.
    if (FRecord.Flags & PSD_MARGINS) {
      FMargin = FRecord.rtMargin;
    } else {
      const int32_t inch = ToUnits(25400);
      FMargin = {inch, inch, inch, inch};
    }
    RaiseToMinimum();
  }

  // Switches the printer. It keeps the current paper if the new printer has it, else takes the
  // printer's default paper, else its first. Minimum margins come from the record under
  // PSD_MINMARGINS, with negatives clamped to 0. Otherwise they are the printer's margin rounded
  // up into the record's unit (4233 um in inches gives 167). Callers raise the margins afterwards.
  void UsePrinter(const TPrinterInfo& p) {
    const int16_t keep = FPaper;
    FPrinter = p;
    FPaper = p.FindPaper(keep) ? keep : p.FindPaper(p.DefaultPaper) ? p.DefaultPaper : p.Papers.front().Code;
    if (FRecord.Flags & PSD_MINMARGINS) {
      FMinimum = FRecord.rtMinMargin;
      for (int32_t* v : {&FMinimum.left, &FMinimum.top, &FMinimum.right, &FMinimum.bottom}) *v = std::max(*v, 0);
    } else {
      const int32_t edge = ToUnits(p.MinMarginUm, true);
      FMinimum = {edge, edge, edge, edge};
    }
  }

  // Raises each edge independently and never lowers one, so a margin too large for the paper is
  // left for Confirm to reject.
  void RaiseToMinimum() {
    FMargin.left = std::max(FMargin.left, FMinimum.left);
    FMargin.top = std::max(FMargin.top, FMinimum.top);
    FMargin.right = std::max(FMargin.right, FMinimum.right);
    FMargin.bottom = std::max(FMargin.bottom, FMinimum.bottom);
  }

  // Formats a value in the record's unit for an edit: 1000 thousandths of an inch show as 1.00,
  // and 2540 hundredths of a millimetre show as 25.4.
  std::string UnitText(int32_t v) const {
    return Inches() ? FormatFloat("0.00#", v / 1000.0) : FormatFloat("0.0#", v / 100.0);
  }
  enum class TMarginText { Valid, NotANumber, Negative, OffThePaper };
  // A margin as typed, in the record's unit, for the edge `field`: a number from 0 up that
  // leaves some of the paper between it and its own edge.
  TMarginText ParseMargin(const std::string& text, int32_t RECT::*field, int32_t& out) const {
    // Text that is not a number makes StrToFloat throw, and NaN is checked separately. The value
    // is scaled into the record's unit, so 0.75 in inches gives 750. Left and right are compared
    // with the turned paper's width, top and bottom with its height. A margin equal to that length
    // already counts as off the paper, and out is written only when the result is Valid.
    double v = 0;
    try {
      v = StrToFloat(text) * (Inches() ? 1000 : 100);
    } catch (const EConvertError&) {
      return TMarginText::NotANumber;
    }
    if (std::isnan(v)) return TMarginText::NotANumber;
    if (v < 0) return TMarginText::Negative;
    const POINT size = PaperSize();
    const bool across = field == &RECT::left || field == &RECT::right;
    if (v >= (across ? size.x : size.y)) return TMarginText::OffThePaper;
    out = static_cast<int32_t>(std::lround(v));
    return TMarginText::Valid;
  }

  // Builds the session-owned dialog from the session state. The record's PSD_DISABLE flags grey
  // out the margin edits, printer button, paper box and orientation buttons.
  void BuildForm() {
    FForm.reset(new TPageSetupForm(Application));
    TForm* f = FForm.get();
    f->SetBorderStyle(bsDialog);
    f->SetBorderIcons({biSystemMenu});
    f->SetCaption("Page Setup");
    f->SetClientWidth(428);
    f->SetClientHeight(384);
    TSize screen = CurrentPlatform().ScreenSize();
    // Centred by hand from the screen size; Run then lets the setup hook place it elsewhere.
    f->SetBounds((screen.cx - f->Width()) / 2, (screen.cy - f->Height()) / 2, f->Width(), f->Height());

    FSample = Place(new TPaintBox(f), f, "Sample", 124, 8, 180, 160);
    // The sample is painted from the session state each time, so every change only needs a
    // Repaint.
    FSample->SetOnPaint([this](TObject*) { PaintSample(); });

    auto* paperGroup = Place(new TGroupBox(f), f, "PaperGroup", 8, 176, 412, 52);
    paperGroup->SetCaption("Paper");
    auto* sizeLabel = Place(new TLabel(f), paperGroup, "PaperSizeLabel", 10, 24, 36, 13);
    sizeLabel->SetCaption("Si&ze:");
    FPaperBox = Place(new TComboBox(f), paperGroup, "PaperSize", 56, 20, 344, 21);
    sizeLabel->SetFocusControl(FPaperBox);
    FPaperBox->SetOnChange([this](TObject*) {
      // The combo's index maps straight onto FPrinter.Papers, because FillPapers adds the papers
      // in that order.
      FPaper = FPrinter.Papers.at(static_cast<size_t>(FPaperBox->ItemIndex())).Code;
      FSample->Repaint();
    });
    FillPapers();

    auto* orientation = Place(new TGroupBox(f), f, "OrientationGroup", 8, 236, 120, 92);
    orientation->SetCaption("Orientation");
    FPortrait = Place(new TRadioButton(f), orientation, "Portrait", 10, 24, 100, 17);
    FPortrait->SetCaption("P&ortrait");
    FLandscapeButton = Place(new TRadioButton(f), orientation, "Landscape", 10, 52, 100, 17);
    FLandscapeButton->SetCaption("L&andscape");
    (FLandscape ? FLandscapeButton : FPortrait)->SetChecked(true);
    FPortrait->SetOnClick([this](TObject*) { Turn(false); });
    FLandscapeButton->SetOnClick([this](TObject*) { Turn(true); });

    auto* margins = Place(new TGroupBox(f), f, "MarginsGroup", 136, 236, 284, 92);
    margins->SetCaption(Inches() ? "Margins (inches)" : "Margins (millimeters)");
    struct Edge {
      const char* Name;
      const char* Caption;
      int32_t RECT::*Field;
      int Left, Top;
    };
    // Two rows of two edits: left and right above, top and bottom below. Field is the RECT member
    // that each edit shows and changes.
    const Edge edges[] = {{"LeftMargin", "&Left:", &RECT::left, 10, 24},
                          {"RightMargin", "&Right:", &RECT::right, 148, 24},
                          {"TopMargin", "&Top:", &RECT::top, 10, 56},
                          {"BottomMargin", "&Bottom:", &RECT::bottom, 148, 56}};
    for (const Edge& e : edges) {
      auto* label = Place(new TLabel(f), margins, std::string(e.Name) + "Label", e.Left, e.Top + 4, 48, 13);
      label->SetCaption(e.Caption);
      auto* edit = Place(new TEdit(f), margins, e.Name, e.Left + 56, e.Top, 66, 21);
      label->SetFocusControl(edit);
      edit->SetText(UnitText(FMargin.*e.Field));
      edit->SetEnabled(!(FRecord.Flags & PSD_DISABLEMARGINS));
      // A valid number shows at once on the sample page.
      edit->SetOnChange([this, edit, field = e.Field](TObject*) {
        int32_t v;
        // Invalid text is ignored here and left for Confirm to report. Only a changed valid value
        // updates FMargin and repaints.
        if (ParseMargin(edit->Text(), field, v) == TMarginText::Valid && v != FMargin.*field)
          FMargin.*field = v, FSample->Repaint();
      });
      // Only what a number is written with: digits and a decimal point, '.' or the locale's ','.
      edit->SetOnKeyPress([](TObject*, char& key) {
        const auto u = static_cast<unsigned char>(key);
        // Characters below 0x20, such as backspace, pass through. Any other key is dropped by
        // setting it to 0.
        if (u >= 0x20 && !(key >= '0' && key <= '9') && key != '.' && key != ',') key = 0;
      });
      // Each edit is paired with its field, so ShowMargins and Confirm walk the same edits.
      FMarginEdits.push_back({edit, e.Field});
    }

    const int buttonTop = 344;
    auto* ok = Place(new TButton(f), f, "OK", 102, buttonTop, 75, 25);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    // OK has no modal result of its own. Confirm sets mrOk only when every margin passes, so a
    // rejected entry keeps the dialog open.
    ok->SetOnClick([this](TObject*) { Confirm(); });
    auto* cancel = Place(new TButton(f), f, "Cancel", 183, buttonTop, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    auto* printer = Place(new TButton(f), f, "Printer", 264, buttonTop, 75, 25);
    printer->SetCaption("&Printer...");
    printer->SetEnabled(!(FRecord.Flags & PSD_DISABLEPRINTER));
    printer->SetOnClick([this, printer](TObject*) { PrinterClicked(printer); });
    auto* help = Place(new TButton(f), f, "Help", 345, buttonTop, 75, 25);
    help->SetCaption("&Help");
    // Help shows only under PSD_SHOWHELP. A click is forwarded to the setup hook as WM_COMMAND
    // with pshHelp and the button's handle; without a hook, nothing happens.
    help->SetVisible(FRecord.Flags & PSD_SHOWHELP);
    help->SetOnClick([this, help](TObject*) {
      if (SetupHook())
        SetupHook()(WindowHandle(FForm.get()), WM_COMMAND, MAKEWPARAM(pshHelp, BN_CLICKED),
                    static_cast<LPARAM>(WindowHandle(help)));
    });

    FPaperBox->SetEnabled(!(FRecord.Flags & PSD_DISABLEPAPER));
    FPortrait->SetEnabled(!(FRecord.Flags & PSD_DISABLEORIENTATION));
    FLandscapeButton->SetEnabled(!(FRecord.Flags & PSD_DISABLEORIENTATION));
    f->SetOnShow([this](TObject*) { FSample->Repaint(); });
  }

  // Refilled after each printer change. The selection is FPaper's position in the same order the
  // items were added.
  void FillPapers() {
    FPaperBox->Items()->Clear();
    for (const auto& p : FPrinter.Papers) FPaperBox->Items()->Add(p.Name);
    const auto& papers = FPrinter.Papers;
    FPaperBox->SetItemIndex(static_cast<int>(
        std::find_if(papers.begin(), papers.end(), [&](const TPaperInfo& p) { return p.Code == FPaper; }) -
        papers.begin()));
  }

  // Only a real change repaints. Margins stay with their edges, so turning the page changes which
  // paper length each one is measured against.
  void Turn(bool landscape) {
    if (landscape == FLandscape) return;
    FLandscape = landscape;
    FSample->Repaint();
  }

  // Writes the session's margins back into the edits, for instance after a new printer's minimum
  // raised them.
  void ShowMargins() {
    for (auto& [edit, field] : FMarginEdits) edit->SetText(UnitText(FMargin.*field));
  }

  // The setup hook sees psh3 first, and a nonzero return means it handled the click. Otherwise a
  // small chooser lists the printers and preselects the current one. On OK the chosen printer
  // replaces it, its minimum raises the margins, and the paper list, edits and sample are
  // refreshed. Cancel, or no selection, changes nothing.
  void PrinterClicked(TControl* button) {
    if (SetupHook() && SetupHook()(WindowHandle(FForm.get()), WM_COMMAND, MAKEWPARAM(psh3, BN_CLICKED),
                                   static_cast<LPARAM>(WindowHandle(dynamic_cast<TWinControl*>(button)))))
      return;
    // The printers as they are now: one may have come or gone since the dialog opened.
    FPrinters = CurrentPlatform().Printers();
    TModalRun<TForm> choice(new TPrinterChoiceForm(Application));
    choice->SetBorderStyle(bsDialog);
    choice->SetBorderIcons({biSystemMenu});
    choice->SetPosition(poScreenCenter);
    choice->SetCaption("Printer");
    choice->SetClientWidth(300);
    choice->SetClientHeight(84);
    auto* label = Place(new TLabel(choice.get()), choice.get(), "PrintersLabel", 8, 12, 40, 13);
    label->SetCaption("&Name:");
    auto* list = Place(new TComboBox(choice.get()), choice.get(), "Printers", 56, 8, 236, 21);
    label->SetFocusControl(list);
    for (const auto& p : FPrinters) list->Items()->Add(p.Name);
    // IndexOf gives -1 when the current printer has gone, which leaves nothing selected; OK then
    // changes nothing.
    list->SetItemIndex(list->Items()->IndexOf(FPrinter.Name));
    auto* ok = Place(new TButton(choice.get()), choice.get(), "OK", 136, 48, 75, 25);
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    auto* cancel = Place(new TButton(choice.get()), choice.get(), "Cancel", 217, 48, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    if (choice->ShowModal() != mrOk || list->ItemIndex() < 0) return;
    // The index refers to the FPrinters fetched above, the same list the combo was filled from.
    UsePrinter(FPrinters.at(static_cast<size_t>(list->ItemIndex())));
    RaiseToMinimum();
    FillPapers();
    ShowMargins();
    FSample->Repaint();
  }

  // OK: every margin a number, none below the minimum (raised to it), the page not covered.
  void Confirm() {
    // Parsed into a copy, so FMargin takes the typed values only once every edit is valid.
    RECT typed = FMargin;
    for (auto& [edit, field] : FMarginEdits) {
      const std::string shown = "The margin \"" + BriefText(edit->Text()) + "\" ";
      // On the first invalid edit, a message quotes its text, focus moves to that edit, and
      // Confirm returns without closing. A Valid result moves on to the next edit.
      switch (ParseMargin(edit->Text(), field, typed.*field)) {
        case TMarginText::Valid:
          continue;
        case TMarginText::NotANumber:
          MessageDlg(shown + "is not a valid number.", mtError, {mbOK}, 0);
          break;
        case TMarginText::Negative:
          MessageDlg(shown + "is negative. Enter a margin from 0 up.", mtError, {mbOK}, 0);
          break;
        case TMarginText::OffThePaper:
          MessageDlg(shown + "falls off the paper. Enter a smaller margin.", mtError, {mbOK}, 0);
          break;
      }
      return edit->SetFocus();
    }
    // After raising to the minimum, the edits show the raised values. The margins together must
    // then leave paper between them: on a page 2100 wide, a left of 1100 plus a right of 1000 is
    // rejected.
    FMargin = typed;
    RaiseToMinimum();
    ShowMargins();
    const POINT size = PaperSize();
    // Summed in 64 bits, so two large margins cannot overflow.
    if (int64_t{FMargin.left} + FMargin.right >= size.x || int64_t{FMargin.top} + FMargin.bottom >= size.y) {
      MessageDlg("The margins overlap or fall off the paper. Enter smaller margins.", mtError, {mbOK}, 0);
      return;
    }
    FForm->SetModalResult(mrOk);
  }

  // Copies back the flags (including a unit that ReadRecord added), the turned paper size and the
  // margins. The device mode is patched in place when its block holds at least a DEVMODEA, keeping
  // its other fields; otherwise a new block replaces it and the old one is freed. Device names are
  // reallocated on each write.
  void WriteRecord() {
    FRecord.Flags = FWork.Flags;
    FRecord.ptPaperSize = PaperSize();
    FRecord.rtMargin = FMargin;
    // The device mode: written in place when the block passed in holds a whole record.
    const DEVMODEA fresh = MakeDevMode(FPrinter.Name, FPaper, FLandscape, static_cast<int16_t>(FCopies));
    if (FRecord.hDevMode && GlobalSize(FRecord.hDevMode) >= sizeof(DEVMODEA)) {
      TGlobalLock lock(FRecord.hDevMode);
      DEVMODEA m;
      std::memcpy(&m, lock.Data(), sizeof m);
      std::memcpy(m.dmDeviceName, fresh.dmDeviceName, CCHDEVICENAME);
      m.dmFields |= fresh.dmFields;
      m.dmOrientation = fresh.dmOrientation, m.dmPaperSize = fresh.dmPaperSize, m.dmCopies = fresh.dmCopies;
      // A mode that declared a smaller size is grown to the full struct with no driver extra,
      // because only sizeof(DEVMODEA) bytes were copied.
      if (m.dmSize < sizeof(DEVMODEA)) m.dmSize = sizeof(DEVMODEA), m.dmDriverExtra = 0;
      std::memcpy(lock.Data(), &m, sizeof m);
    } else {
      const HGLOBAL mode = AllocDevMode(fresh);
      if (FRecord.hDevMode) GlobalFree(FRecord.hDevMode);
      FRecord.hDevMode = mode;
    }
    // The port the application gave its printer (the PDF printer's file) stays that printer's.
    const std::string& port =
        FGivenPort.first == FPrinter.Name && !FGivenPort.second.empty() ? FGivenPort.second : FPrinter.Port;
    // The old device names block is freed only after the new one is allocated.
    const HGLOBAL names = AllocDevNames({FPrinter.Driver, FPrinter.Name, port, FPrinter.IsDefault});
    if (FRecord.hDevNames) GlobalFree(FRecord.hDevNames);
    FRecord.hDevNames = names;
  }

  // The sample page: the paper turned as chosen, scaled into the box, with the margins.
  void PaintSample() {
    TCanvas& c = *FSample->Canvas();
    const POINT size = PaperSize();
    // The paper fits a box 12 pixels smaller than the paint box and keeps its proportions. A 2100
    // x 2970 page in a 168 x 148 box scales by about 0.0498, to roughly 104 x 148. The max with 1
    // guards a zero-sized paper, and each side is at least 8 pixels.
    const int boxW = FSample->Width() - 12, boxH = FSample->Height() - 12;
    const double scale =
        std::min(boxW / static_cast<double>(std::max(size.x, 1)), boxH / static_cast<double>(std::max(size.y, 1)));
    const int w = std::max(static_cast<int>(size.x * scale), 8), h = std::max(static_cast<int>(size.y * scale), 8);
    const int x = (FSample->Width() - w) / 2, y = (FSample->Height() - h) / 2;
    // What lies inside the paper: margins wider than the paper end at its edges, never on the dialog.
    auto inset = [&](const RECT& m) {
      auto along = [&](int32_t margin, int length) {
        return static_cast<int32_t>(std::clamp(margin * scale, 0.0, static_cast<double>(length)));
      };
      const int32_t left = x + along(m.left, w), top = y + along(m.top, h);
      // Far edges are kept at or beyond near ones, so overlapping margins give an empty rectangle
      // rather than an inverted one.
      return RECT{left, top, std::max(left, x + w - along(m.right, w)), std::max(top, y + h - along(m.bottom, h))};
    };
    const RECT page{x, y, x + w, y + h};
    const RECT minimum = inset(FMinimum), margins = inset(FMargin);
    // The greek text sits 2 pixels inside the margins and collapses to an empty rectangle when
    // they are closer than that.
    const int32_t greekLeft = std::min(margins.left + 2, margins.right),
                  greekTop = std::min(margins.top + 2, margins.bottom);
    const RECT greek{greekLeft, greekTop, std::max(greekLeft, margins.right - 2),
                     std::max(greekTop, margins.bottom - 2)};
    // The envelope stamp covers a sixth of the page width and a fifth of its height, 4 pixels in
    // from the top-right corner.
    const RECT stamp{page.right - w / 6 - 4, page.top + 4, page.right - 4, page.top + h / 5 + 4};

    // The page's shadow is the dialog's own; what lies on the page may be the application's.
    c.Brush()->SetColor(clGray), c.Pen()->SetStyle(psClear);
    c.FillRect({page.left + 3, page.top + 3, page.right + 3, page.bottom + 3});
    // PSD_DISABLEPAGEPAINTING turns off the paint hook and everything drawn after the page
    // outline.
    const bool painting = !(FRecord.Flags & PSD_DISABLEPAGEPAINTING);
    LPPAGEPAINTHOOK hook = painting ? PaintHook() : nullptr;
    const HWND dlg = WindowHandle(FForm.get());
    // Before any drawing, the hook receives WM_PSD_PAGESETUPDLG. The paper code and a flags word
    // go in wParam, and FWork, updated with the current size and margins, goes in lParam. A
    // nonzero return means the hook drew the sample itself, so nothing more is painted.
    if (hook) {
      const unsigned flags = (Paper().Envelope ? 0x8 : 0) | (FLandscape ? 0 : 0x4) | 0x2;
      FWork.ptPaperSize = size;
      FWork.rtMargin = FMargin;
      FWork.rtMinMargin = FMinimum;
      if (hook(dlg, WM_PSD_PAGESETUPDLG, MAKEWPARAM(static_cast<uint16_t>(FPaper), flags),
               reinterpret_cast<LPARAM>(&FWork)))
        return;
    }
    // Each part is offered to the hook first, with the paint box's handle and the part's
    // rectangle. The session draws it only when there is no hook or the hook returns 0. Parts
    // whose own drawing is empty are there only for the hook.
    auto element = [&](UINT msg, RECT r, auto&& own) {
      if (hook && hook(dlg, msg, FSample->PaintHandle(), reinterpret_cast<LPARAM>(&r))) return;
      own(r);
    };
    auto toRect = [](const RECT& r) { return TRect{r.left, r.top, r.right, r.bottom}; };
    element(WM_PSD_FULLPAGERECT, page, [&](const RECT& r) {
      c.Brush()->SetColor(clWhite), c.Pen()->SetStyle(psSolid), c.Pen()->SetColor(clBlack);
      c.Rectangle(toRect(r));
    });
    if (!painting) return;
    element(WM_PSD_MINMARGINRECT, minimum, [](const RECT&) {});
    element(WM_PSD_MARGINRECT, margins, [&](const RECT& r) {
      c.Brush()->SetStyle(bsClear), c.Pen()->SetStyle(psDot), c.Pen()->SetColor(clGray);
      c.Rectangle(toRect(r));
      c.Brush()->SetStyle(bsSolid), c.Pen()->SetStyle(psSolid);
    });
    element(WM_PSD_GREEKTEXTRECT, greek, [&](const RECT& r) {
      // Lines of text too small to read: grey bars, the last of a paragraph shorter.
      c.Brush()->SetColor(clSilver);
      // Bars are 2 pixels tall, one every 4. Each sixth line is two-thirds wide, drawn only if 6
      // pixels remain, and followed by 2 extra pixels as a paragraph gap.
      for (int top = r.top, line = 0; top + 2 <= r.bottom; top += 4, ++line) {
        const int right = line % 6 == 5 ? r.left + (r.right - r.left) * 2 / 3 : r.right;
        if (line % 6 != 5 || top + 6 <= r.bottom) c.FillRect({r.left, top, right, top + 2});
        if (line % 6 == 5) top += 2;
      }
    });
    // The stamp and the final page message are sent only for envelope papers.
    if (!Paper().Envelope) return;
    element(WM_PSD_ENVSTAMPRECT, stamp, [&](const RECT& r) {
      c.Brush()->SetColor(clWhite), c.Pen()->SetColor(clBlack), c.Pen()->SetStyle(psDot);
      c.Rectangle(toRect(r));
      c.Pen()->SetStyle(psSolid);
    });
    element(WM_PSD_YAFULLPAGERECT, page, [](const RECT&) {});
  }

  // The caller's record. Hooks receive its address, and only WriteRecord changes it.
  PAGESETUPDLGA& FRecord;
  PAGESETUPDLGA FWork;  // what the dialog holds now, handed to the paint hook
  // The printer list as last fetched; PrinterClicked fetches it again before offering a choice.
  std::vector<TPrinterInfo> FPrinters;
  TPrinterInfo FPrinter;
  int16_t FPaper = 0;
  bool FLandscape = false;
  int FCopies = 1;
  // Both in the record's unit. FMargin can drop below FMinimum while edited; ReadRecord, a printer
  // change and Confirm raise it again.
  RECT FMargin, FMinimum;
  std::unique_ptr<TForm> FForm;
  TPaintBox* FSample = nullptr;
  TComboBox* FPaperBox = nullptr;
  TRadioButton *FPortrait = nullptr, *FLandscapeButton = nullptr;
  // Compared with the printer's name when writing, so the given port survives only if that printer
  // is still chosen.
  std::pair<std::string, std::string> FGivenPort;  // the printer the record named, and its port
  std::vector<std::pair<TEdit*, int32_t RECT::*>> FMarginEdits;
};

}  // namespace

KEL_DEFINE_CLASS(TPageSetupForm, TForm)
KEL_DEFINE_CLASS(TPrinterChoiceForm, TForm)

DWORD CommDlgExtendedError() { return LastError(); }

// Each call is recorded with its arguments before any work, even with a null record; handles and
// hooks are logged only as present or absent. A null record fails with CDERR_INITIALIZATION.
// Otherwise the extended error is cleared, then set from any TFailure the session throws. Other
// exceptions pass out of the call.
BOOL PageSetupDlgA(LPPAGESETUPDLGA lppsd) {
  if (!lppsd) {
    RecordSysCall({"PageSetupDlgA", {{"lppsd", "null"}}});
    LastError() = CDERR_INITIALIZATION;
    return 0;
  }
  const PAGESETUPDLGA& r = *lppsd;
  RecordSysCall({"PageSetupDlgA",
                 {{"lStructSize", std::to_string(r.lStructSize)},
                  {"Flags", std::to_string(r.Flags)},
                  {"ptPaperSize",
                   "{\"x\":" + std::to_string(r.ptPaperSize.x) + ",\"y\":" + std::to_string(r.ptPaperSize.y) + "}"},
                  {"rtMinMargin", RectJson(r.rtMinMargin)},
                  {"rtMargin", RectJson(r.rtMargin)},
                  {"hDevMode", r.hDevMode ? "true" : "false"},
                  {"hDevNames", r.hDevNames ? "true" : "false"},
                  {"lCustData", std::to_string(r.lCustData)},
                  {"lpfnPageSetupHook", r.lpfnPageSetupHook ? "true" : "false"},
                  {"lpfnPagePaintHook", r.lpfnPagePaintHook ? "true" : "false"}}});
  LastError() = 0;
  try {
    return TPageSetupSession(*lppsd).Run();
  } catch (const TFailure& f) {
    LastError() = f.Code;
    return 0;
  }
}

}  // namespace kel
