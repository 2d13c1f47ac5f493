// The headless platform: no screen, fixed and documented metrics, input only from the scripted
// user. Metrics:
//   text: a line of a font of size S is (13 * S + 4) / 8 pixels high (13 at size 8) and each
//         character is (3 * S + 2) / 4 pixels wide (6 at size 8), one more when bold;
//   frames: bsSingle and bsDialog 3 pixels at the sides and bottom and 25 at the top (a 22-pixel
//         title bar), bsSizeable and bsSizeToolWin 4 and 26, bsToolWindow 3 and 19, bsNone none;
//         a menu bar adds 20 at the top;
//   screen: 1024 x 768.
// Printers: jobs are recorded, not printed (see HeadlessPrinters below).
#pragma once
#include "host/platform/Platform.h"
#include "host/printing/PrintDevices.h"

namespace kel {

// A print job as the headless platform keeps it: every page's drawing, in order.
struct TPrintJobRecord {
  TPrintJobSettings Settings;
  std::vector<std::vector<TDrawOp>> Pages;
  bool Ended = false, Aborted = false;
};

struct THeadlessPrinter {
  TPrinterInfo Info;
  // 0: never fails; n: raises EInOutError when page n starts (1: the job cannot start).
  int FailAtPage = 0;
};

// "Headless Printer" (the default: Letter, Legal, A4, A5 and two envelopes at 300 dots per inch
// with a quarter-inch edge), "Offline Printer" (takes no job) and "Jammed Printer" (fails at the
// second page).
std::vector<THeadlessPrinter> HeadlessPrinters();

class HeadlessPlatform : public Platform {
 public:
  std::string Name() const override { return "headless"; }
  TSize TextExtent(const TFont& font, const std::string& text) override;
  TFrameInsets FrameInsets(TFormBorderStyle style, bool hasMenu) override;
  TSize ScreenSize() override { return {1024, 768}; }
  std::unique_ptr<TControlPeer> CreatePeer(TControl&) override { return nullptr; }
  void WaitForInput(TForm& modal) override;
  void UserClick(TControl& control) override;
  void UserType(TWinControl& control, const std::string& text) override;
  void UserKey(TForm& form, TKey key, TShiftState shift) override;
  void UserClose(TForm& form) override;
  void UserMenu(TForm& form, TMenuItem& item) override;
  void UserSelect(TControl& control, const std::string& path) override;
  void Beep(uint32_t) override {}
  void OpenDocument(const std::string&) override {}
  std::vector<TPrinterInfo> Printers() override;
  std::unique_ptr<TPrintJob> StartPrintJob(const TPrintJobSettings& settings) override;
  // Gives no pixels (the host draws its generic icon) but notes the name asked for.
  bool ThemeIcon(const std::string& name, int, TIcon&) override {
    ThemeIconsAsked.push_back(name);
    return false;
  }

  // The printers offered (tests may change them) and the jobs printed so far.
  std::vector<THeadlessPrinter> PrinterList = HeadlessPrinters();
  std::vector<TPrintJobRecord> Jobs;
  // The theme icons asked for, in order.
  std::vector<std::string> ThemeIconsAsked;
};

}  // namespace kel
