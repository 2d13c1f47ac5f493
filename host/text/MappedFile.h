// A file's bytes mapped into memory rather than read: the text engine's original text.
#pragma once
#include <cstdint>
#include <functional>

namespace kel {

// A read-only mapping of a whole regular file. EInOutError when it cannot be mapped. Another
// program may still write the file in place: the mapping then shows its new bytes, so what was
// read is checked again before it is trusted for a save (Unchanged). Pages of a file cut short
// read as zeros instead of faulting (the mapping installs a SIGBUS handler for its own pages,
// once per process, passing other bus errors on to the handler it replaced).
class TMappedFile {
 public:
  // Maps `size` bytes of the open file `fd` (the descriptor may be closed afterwards; the mapping
  // keeps a descriptor of its own).
  TMappedFile(int fd, uint64_t size);
  ~TMappedFile();
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;
  const char* Data() const { return FData; }
  uint64_t Size() const { return FSize; }
  // Lets the system drop the pages of [offset, offset + length) from this process's memory;
  // they are read again from the file when touched.
  void Release(uint64_t offset, uint64_t length) const;
  // Reads the file once from start to end through a small block, handing each block and its
  // offset to `take`, and keeps the bytes' hash to tell them again later (Unchanged). Reading this
  // way leaves no pages of the file behind in this process, and a failing disk reports an error
  // here instead of a fault later. EInOutError when it cannot be read.
  void Scan(const std::function<void(const char* block, uint64_t at, uint64_t length)>& take);
  // Whether the file still holds the bytes it held when it was mapped: the same size and time of
  // change, or else (a file that grew, say) the same first Size() bytes, read again.
  bool Unchanged() const;

 private:
  const char* FData = nullptr;
  uint64_t FSize = 0;
  int FFd = -1;
  int FGuard = -1;  // the mapping's slot among the guarded ones
  int64_t FModifiedSec = 0, FModifiedNsec = 0;
  uint64_t FDigest = 0;
};

}  // namespace kel
