// Feeds arbitrary bytes to the script parser. Every input must either parse or raise
// EScriptError; every step parsed must describe itself without failing. Anything else (a
// crash, another exception, undefined behaviour, a leak) is a finding.
#include <cstdint>
#include <string>

#include "host/scripting/ScriptedUser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const kel::TScript script = kel::TScript::Parse(text);
    for (const kel::TScriptStep& step : script.Steps) (void)step.Describe();
  } catch (const kel::EScriptError&) {
  }
  return 0;
}
