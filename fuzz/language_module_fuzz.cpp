// Feeds arbitrary bytes to the reader of language modules (caption catalogs). Every input must
// either give a table of 16-bit identifiers or raise EInOutError.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/base/Exceptions.h"
#include "host/objects/ResStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    for (const auto& [id, caption] : kel::ParseCatalog(text))
      if (id < 0 || id > 65535) std::abort();
  } catch (const kel::EInOutError&) {
  }
  return 0;
}
