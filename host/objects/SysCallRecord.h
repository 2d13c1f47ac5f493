// The record of system calls: every call the dialogs make is recorded (name and arguments, as
// JSON values) before it acts, so that tests and tools can see exactly what was passed. The
// handle and number types are those the calls are declared with.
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

}  // namespace kel
