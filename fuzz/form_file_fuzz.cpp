// Feeds arbitrary bytes to the form-file reader. Every input must either raise EFormFileError or
// give a component whose written text reads back to the very same text; anything else (a crash,
// a hang, a leak, another exception) is a finding.
//
//   make fuzz                      # builds with clang, runs every target for a million inputs
//   build-fuzz/fuzz/form_file_fuzz -runs=1000000 fuzz/corpus/form_file
//
// An input that starts with "set " is "set PATH=VALUE" for SetPropertyText instead.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "KELDialogs.h"
#include "host/formfiles/FormFiles.h"
#include "platforms/Select.h"
#include "tests/probe_components.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kel::platforms::Install("headless");
  kel::RegisterKELClasses();
  for (const kel::TClassInfo* info :
       {&kel::TComponent::StaticClass(), &kel::TEveryKind::StaticClass(), &kel::TKELDialogComponent::StaticClass(),
        &kel::TKELAdvDialogComponent::StaticClass()})
    kel::RegisterClass(*info);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.rfind("set ", 0) == 0) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return 0;
    kel::TComponent owner(nullptr);
    auto* probe = new kel::TEveryKind(&owner);
    probe->SetName("Probe");
    try {
      kel::SetPropertyText(*probe, text.substr(4, eq - 4), text.substr(eq + 1));
    } catch (const kel::EPropertyError&) {
    } catch (const kel::EFormFileError&) {
    }
    return 0;
  }

  std::unique_ptr<kel::TComponent> first;
  try {
    first.reset(kel::ReadComponent(text, nullptr));
  } catch (const kel::EFormFileError&) {
    return 0;
  }
  // What was read must write and read back unchanged.
  const std::string written = kel::WriteComponent(*first);
  std::unique_ptr<kel::TComponent> second(kel::ReadComponent(written, nullptr));
  if (kel::WriteComponent(*second) != written) std::abort();
  return 0;
}
