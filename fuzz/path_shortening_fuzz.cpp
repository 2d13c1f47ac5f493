// Feeds arbitrary paths to the folder browser's path shortening (the first byte, taken as an
// ASCII character, is the delimiter) and compares the result with the rule written out part by
// part. Lengths count characters as the status line shows them, so any bytes are fair input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/base/Utf8.h"
#include "shell/KELTFolderBrowser.h"

namespace {

// The rule as stated: the first part, "...", then drop the part after "..." while the text is
// longer than 35 characters and more than three parts remain.
std::string Reference(const std::string& path, char delimiter) {
  if (kel::Utf8Length(path) <= 35) return path;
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
  while (kel::Utf8Length(result) > 35 && parts.size() > 3) {
    parts.erase(parts.begin() + 2);
    result = join();
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char delimiter = static_cast<char>(data[0] & 0x7f);
  const std::string path(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string shown = kel::ShortenBrowsePath(path, delimiter);
  // The reference takes time growing with the square of the parts: compare short paths only.
  if (path.size() <= 512 && shown != Reference(path, delimiter)) std::abort();
  // Any length: a shortened path keeps the first and the last part.
  const size_t first = path.find(delimiter), last = path.rfind(delimiter);
  if (shown != path && (shown.compare(0, first + 1, path, 0, first + 1) != 0 || shown.size() < path.size() - last ||
                        shown.compare(shown.size() - (path.size() - last), std::string::npos, path, last) != 0))
    std::abort();
  return 0;
}
