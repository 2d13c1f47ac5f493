// The 1 GiB text the text benchmarks open: lines from 20 to 120 bytes long, the same bytes on
// every run; and the run's own folder for it and the other files a benchmark makes.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kel::bench {

// Made at first use; the benchmark's main removes it at the end.
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kel-bench-XXXXXX").string();
    return std::filesystem::path(::mkdtemp(tmpl.data()));
  }();
  return folder;
}

inline void WriteHugeFile(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::string block;
  unsigned seed = 7;
  for (int i = 0; block.size() < (1u << 20); ++i) {
    seed = seed * 1103515245u + 12345u;
    block += std::to_string(i) + std::string(20 + (seed >> 16) % 100, 'x') + "\n";
  }
  block.resize(1u << 20);
  block.back() = '\n';
  for (int i = 0; i < 1024; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

// The 1 GiB text in the scratch folder, written once a run.
inline const std::string& HugeFile() {
  static const std::string path = [] {
    const std::string p = (ScratchFolder() / "huge.txt").string();
    WriteHugeFile(p);
    return p;
  }();
  return path;
}

}  // namespace kel::bench
