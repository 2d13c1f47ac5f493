// The page setup dialog of the system: PageSetupDlgA shows a form of ours (ScriptRole
// "pagesetup") on every platform. Its controls, by name:
//   Sample (the sample page), PaperSize (the current printer's papers), Portrait, Landscape,
//   LeftMargin, RightMargin, TopMargin, BottomMargin (in the record's unit: inches or
//   millimetres), OK, Cancel, Printer (button id 0x402) and Help.
// Printer opens a printer choice window of ours (ScriptRole "printers": Printers, OK, Cancel)
// unless the setup hook takes the click.
//
// The hook hears WM_INITDIALOG (its placement applies) and WM_COMMAND for the Printer and Help
// buttons first. With the paint hook, every drawing of the sample page sends
// WM_PSD_PAGESETUPDLG (paper code in the low word; flags 0x8 envelope, 0x4 portrait, 0x2 a page
// printer in the high word; the working record in lParam), and unless that returns non-zero,
// WM_PSD_FULLPAGERECT, WM_PSD_MINMARGINRECT, WM_PSD_MARGINRECT, WM_PSD_GREEKTEXTRECT and, for an
// envelope, WM_PSD_ENVSTAMPRECT and WM_PSD_YAFULLPAGERECT, each with a device context in wParam
// and the element's rectangle in lParam; a non-zero answer skips the dialog's own drawing of it.
#pragma once
#include "host/printing/PrintRecords.h"
#include "host/system/WinApi.h"

namespace kel {

using UINT_PTR = uintptr_t;
using LPPAGESETUPHOOK = UINT_PTR (*)(HWND hdlg, UINT msg, WPARAM wParam, LPARAM lParam);
using LPPAGEPAINTHOOK = UINT_PTR (*)(HWND hdlg, UINT msg, WPARAM wParam, LPARAM lParam);

struct POINT {
  int32_t x = 0, y = 0;
};

// The record is as wide as this machine's pointers: lStructSize must be sizeof(PAGESETUPDLGA).
struct PAGESETUPDLGA {
  DWORD lStructSize = 0;
  HWND hwndOwner = 0;
  HGLOBAL hDevMode = 0;
  HGLOBAL hDevNames = 0;
  DWORD Flags = 0;
  POINT ptPaperSize;
  RECT rtMinMargin;
  RECT rtMargin;
  HINSTANCE hInstance = 0;
  LPARAM lCustData = 0;
  LPPAGESETUPHOOK lpfnPageSetupHook = nullptr;
  LPPAGEPAINTHOOK lpfnPagePaintHook = nullptr;
  const char* lpPageSetupTemplateName = nullptr;
  HGLOBAL hPageSetupTemplate = 0;
};
using LPPAGESETUPDLGA = PAGESETUPDLGA*;

constexpr DWORD PSD_DEFAULTMINMARGINS = 0x0, PSD_MINMARGINS = 0x1, PSD_MARGINS = 0x2, PSD_INTHOUSANDTHSOFINCHES = 0x4,
                PSD_INHUNDREDTHSOFMILLIMETERS = 0x8, PSD_DISABLEMARGINS = 0x10, PSD_DISABLEPRINTER = 0x20,
                PSD_NOWARNING = 0x80, PSD_DISABLEORIENTATION = 0x100, PSD_DISABLEPAPER = 0x200, PSD_SHOWHELP = 0x800,
                PSD_ENABLEPAGESETUPHOOK = 0x2000, PSD_ENABLEPAGEPAINTHOOK = 0x40000, PSD_DISABLEPAGEPAINTING = 0x80000;

constexpr UINT WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_PSD_PAGESETUPDLG = WM_USER, WM_PSD_FULLPAGERECT = WM_USER + 1, WM_PSD_MINMARGINRECT = WM_USER + 2,
               WM_PSD_MARGINRECT = WM_USER + 3, WM_PSD_GREEKTEXTRECT = WM_USER + 4, WM_PSD_ENVSTAMPRECT = WM_USER + 5,
               WM_PSD_YAFULLPAGERECT = WM_USER + 6;
constexpr int IDOK = 1, IDCANCEL = 2;
constexpr int psh3 = 0x402, pshHelp = 0x40E;  // the Printer and Help buttons
constexpr UINT BN_CLICKED = 0;

inline WPARAM MAKEWPARAM(unsigned low, unsigned high) { return (WPARAM{high & 0xFFFF} << 16) | (low & 0xFFFF); }
inline unsigned LOWORD(uintptr_t v) { return v & 0xFFFF; }
inline unsigned HIWORD(uintptr_t v) { return (v >> 16) & 0xFFFF; }

// Why the last common dialog failed (0: the user cancelled).
constexpr DWORD CDERR_STRUCTSIZE = 0x0001, CDERR_INITIALIZATION = 0x0002, CDERR_NOHOOK = 0x000B,
                PDERR_INITFAILURE = 0x1006, PDERR_NODEFAULTPRN = 0x1008, PDERR_PRINTERNOTFOUND = 0x100B;
DWORD CommDlgExtendedError();

// Runs the page setup dialog. Non-zero when the user pressed OK: then the record holds the chosen
// paper size and margins, and device blocks for the chosen printer (replacing those passed in,
// which the dialog frees when it replaces them). Zero on Cancel and on failure; then the record
// and its blocks are as they were. A corrupt device block, an unknown printer or a bad record
// fail with a reason for CommDlgExtendedError.
BOOL PageSetupDlgA(LPPAGESETUPDLGA lppsd);

}  // namespace kel
