// A temporary folder that goes with its test, and whole files written and read as bytes.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kel::test {

struct TempDir {
  std::filesystem::path Path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kel-test-XXXXXX").string();
    Path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // A test may have taken the write permission away to see a save refused.
    std::error_code ec;
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(Path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return (Path / name).string(); }
};

inline void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace kel::test
