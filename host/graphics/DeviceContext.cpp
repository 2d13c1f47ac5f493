/*
 * Keeps one process-wide table from handles to sinks. Handles come from a counter that starts at
 * 0x1000 and only counts up, so a released handle is never handed out again and finds no sink.
 */
#include "host/graphics/DeviceContext.h"

#include <map>

namespace kel {

namespace {
struct TContexts {
  std::map<HDC, TDrawSink*> Sinks;
  HDC Next = 0x1000;
};
TContexts& Contexts() {
  static auto* contexts = new TContexts;  // lives as long as the process
  return *contexts;
}
}  // namespace

HDC CreateDeviceContext(TDrawSink* sink) {
  const HDC dc = Contexts().Next++;
  Contexts().Sinks[dc] = sink;
  return dc;
}

void ReleaseDeviceContext(HDC dc) { Contexts().Sinks.erase(dc); }

TDrawSink* DeviceContextSink(HDC dc) {
  auto it = Contexts().Sinks.find(dc);
  return it == Contexts().Sinks.end() ? nullptr : it->second;
}

}  // namespace kel
