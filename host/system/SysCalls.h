// The system calls the dialogs make, under the names and with the constants the dialogs use.
// Every call is recorded (name and arguments, as JSON values) before it acts, so that tests and
// tools can see exactly what was passed. Where the system would show a window of its own, a
// form of ours is shown instead, so it runs (and is scripted) on every platform.
#pragma once
#include <string>

#include "host/objects/SysCallRecord.h"

namespace kel {

constexpr UINT MB_OK = 0x00, MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
               MB_ICONASTERISK = 0x40;
constexpr int SW_SHOWDEFAULT = 10;

BOOL MessageBeep(UINT uType);
// Shows the about box: title from the text before the first '#' of szApp, first line from the
// text after it, the system's name and version, szOtherStuff, and the icon (the default icon
// for 0). Returns when the box is closed.
int ShellAboutA(HWND hWnd, const char* szApp, const char* szOtherStuff, HICON hIcon);
// Opens `lpFile` with the desktop's default action. Returns a value above 32 on success.
HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile, const char* lpParameters,
                        const char* lpDirectory, int nShowCmd);

// The name and version of the operating system, as the about box shows it.
std::string SystemVersionText();

}  // namespace kel
