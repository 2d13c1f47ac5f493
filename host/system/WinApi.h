// Window handles and the window calls the dialogs make on windows they did not build themselves
// (messages, geometry, per-window user data), plus file attributes and system metrics. Every
// call is recorded like the others in SysCalls.h.
#pragma once
#include <cstdint>
#include <string>

#include "host/system/SysCalls.h"

namespace kel {

class TWinControl;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
// Wide enough for a pointer: the user-data slot holds object references.
using LONG_PTR = intptr_t;
using DWORD = uint32_t;

struct RECT {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

constexpr int GWL_USERDATA = -21;

constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOACTIVATE = 0x0010;

constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1;

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01, FILE_ATTRIBUTE_HIDDEN = 0x02, FILE_ATTRIBUTE_DIRECTORY = 0x10,
                FILE_ATTRIBUTE_NORMAL = 0x80, FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

// A window that answers messages sent to its handle.
class IMessageTarget {
 public:
  virtual ~IMessageTarget() = default;
  virtual LRESULT WndProc(UINT Msg, WPARAM wParam, LPARAM lParam) = 0;
  // How the lParam of Msg is to be shown in the call record (a JSON value); empty for a number.
  virtual std::string DescribeLParam(UINT Msg, WPARAM wParam, LPARAM lParam) const {
    (void)Msg, (void)wParam, (void)lParam;
    return {};
  }
};

// The handle of a windowed control, given out on first request. Handles are never reused, so a
// handle kept after its window is gone names no window at all.
HWND WindowHandle(TWinControl* control);
// The control a handle names; null for 0, unknown and destroyed windows, and for the
// application window (which has a handle but no control of ours).
TWinControl* FindWindowControl(HWND hWnd);

BOOL IsWindow(HWND hWnd);
// Sends Msg to the window; 0 when it is no window or does not answer messages.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Stores a value in a slot of the window (GWL_USERDATA only); returns the previous value.
LONG_PTR SetWindowLongA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LONG_PTR GetWindowLongA(HWND hWnd, int nIndex);
// The window's outer rectangle in screen coordinates.
BOOL GetWindowRect(HWND hWnd, RECT* lpRect);
// Moves and/or sizes the window; the Z order is ours alone, so hWndInsertAfter is only recorded.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
int GetSystemMetrics(int nIndex);
// Attributes of a file or folder (links followed); INVALID_FILE_ATTRIBUTES when it is not there.
DWORD GetFileAttributesA(const char* lpFileName);

}  // namespace kel
