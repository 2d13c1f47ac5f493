/*
 * Holds the call log, the pointer-id table and the single listener as function-local statics.
 * RecordSysCall tells the listener of each call and then appends it to the log, and ClearSysCalls
 * empties the log and the ids together.
 */
#include "host/objects/SysCallRecord.h"

#include <map>

#include "host/objects/TypeInfo.h"

namespace kel {

namespace {
std::vector<TSysCall>& Log() {
  static std::vector<TSysCall> log;
  return log;
}
std::map<uintptr_t, int>& PointerIds() {
  static std::map<uintptr_t, int> ids;
  return ids;
}
TSysCallListener& Listener() {
  static TSysCallListener listener;
  return listener;
}
}  // namespace

std::string TSysCall::Json() const {
  std::string out = "{\"call\":" + JsonQuote(Name);
  // Values are already JSON and go in as they are; only the names are quoted.
  for (auto& [name, value] : Args) out += "," + JsonQuote(name) + ":" + value;
  return out + "}";
}

const std::vector<TSysCall>& RecordedSysCalls() { return Log(); }
void ClearSysCalls() {
  Log().clear();
  PointerIds().clear();
}

std::string PointerJson(uintptr_t value) {
  if (value < 0x10000) return std::to_string(value);
  auto& ids = PointerIds();
  // emplace keeps an existing id: a first pointer becomes "ptr:1", a second "ptr:2", and the first
  // one again stays "ptr:1".
  const auto [it, added] = ids.emplace(value, static_cast<int>(ids.size()) + 1);
  return "\"ptr:" + std::to_string(it->second) + "\"";
}

TSysCallListener SetSysCallListener(TSysCallListener listener) {
  std::swap(Listener(), listener);
  return listener;
}

void RecordSysCall(TSysCall call) {
  if (Listener()) Listener()(call);
  Log().push_back(std::move(call));
}

}  // namespace kel
