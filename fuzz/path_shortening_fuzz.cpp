// Feeds arbitrary paths to the folder browser's path shortening (the first byte is the
// delimiter) and compares the result with the rule written out part by part.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/KELTFolderBrowser.h"

namespace {

// The rule as stated: the first part, "...", then drop the part after "..." while the text is
// longer than 35 characters and more than three parts remain.
std::string Reference(const std::string& path, char delimiter) {
  if (path.size() <= 35) return path;
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = path.find(delimiter, start);
    parts.push_back(path.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  if (parts.size() < 3) return path;
  parts[1] = "...";
  auto join = [&] {
    std::string out = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) out += delimiter + parts[i];
    return out;
  };
  std::string result = join();
  while (result.size() > 35 && parts.size() > 3) {
    parts.erase(parts.begin() + 2);
    result = join();
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char delimiter = static_cast<char>(data[0]);
  const std::string path(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (kel::ShortenBrowsePath(path, delimiter) != Reference(path, delimiter)) std::abort();
  return 0;
}
