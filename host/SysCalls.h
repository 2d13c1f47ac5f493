// The system calls the dialogs make, under the names and with the constants the dialogs use.
// Every call is recorded (name and arguments, as JSON values) before it acts, so that tests and
// tools can see exactly what was passed. Where the system would show a window of its own, a
// form of ours is shown instead, so it runs (and is scripted) on every platform.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kel {

using UINT = uint32_t;
using BOOL = int32_t;
using HWND = uintptr_t;
using HICON = uintptr_t;
using HINSTANCE = uintptr_t;

constexpr UINT MB_OK = 0x00, MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
               MB_ICONASTERISK = 0x40;
constexpr int SW_SHOWDEFAULT = 10;

struct TSysCall {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Args;  // name, JSON value
  std::string Json() const;                               // {"call":"Name","arg":value,...}
};

// Every call since the last ClearSysCalls, in order.
const std::vector<TSysCall>& RecordedSysCalls();
void ClearSysCalls();
// Told of each call as it happens (one listener; returns the previous one).
using TSysCallListener = std::function<void(const TSysCall&)>;
TSysCallListener SetSysCallListener(TSysCallListener listener);
void RecordSysCall(TSysCall call);
// A pointer-sized value passed through a call (an lParam, a window's user data), as the record
// shows it: a symbolic id "ptr:N", numbered by first appearance since the last ClearSysCalls,
// instead of an address that changes from run to run. 0 and values below 65536 (which no
// pointer has) show as numbers.
std::string PointerJson(uintptr_t value);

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
