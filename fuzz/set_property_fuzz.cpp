// Feeds arbitrary "PATH=VALUE" texts to the property-value parser that the runner's --set uses,
// on a component with a property of every kind and on the password dialog. Every input must
// either set the value or raise one of the host's exceptions; a value that was set must read
// back as text.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "KELDialogs.h"
#include "host/formfiles/FormFiles.h"
#include "host/objects/PropertyText.h"
#include "platforms/Select.h"
#include "tests/probe_components.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kel::platforms::Install("headless");
  kel::RegisterKELClasses();
  kel::RegisterClass(kel::TEveryKind::StaticClass());
  return 0;
}

namespace {

void SetAndReadBack(kel::TComponent& target, const std::string& path, const std::string& value) {
  try {
    kel::SetPropertyText(target, path, value);
  } catch (const kel::Exception&) {
    return;
  }
  for (const kel::TPropInfo* p : target.ClassType().Properties())
    if (p->Kind != kel::TTypeKind::Method) (void)kel::PropertyDisplayText(target, *p);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t eq = text.find('=');
  if (eq == std::string::npos) return 0;
  const std::string path = text.substr(0, eq), value = text.substr(eq + 1);
  kel::TComponent owner(nullptr);
  auto* probe = new kel::TEveryKind(&owner);
  probe->SetName("Probe");
  SetAndReadBack(*probe, path, value);
  auto* password = new kel::TKELPasswordDlg(&owner);
  SetAndReadBack(*password, path, value);
  return 0;
}
