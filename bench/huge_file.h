// The 1 GiB text the text benchmarks open: lines from 20 to 120 bytes long, the same bytes on
// every run.
#pragma once

#include <fstream>
#include <string>

namespace kel::bench {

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

}  // namespace kel::bench
