// Where the line breaks ('\n') of a run of bytes are: the mapped file's, or the typed and pasted
// bytes'. The bytes are cut into blocks of 64 KiB; the count of breaks before every block is kept
// from the start, the offsets of the breaks inside a block (two bytes each) are found the first
// time the block is asked about. Counting the breaks before an offset and finding the n-th break
// are then two binary searches, and a file of a gigabyte costs a few hundred KiB until it is read.
#pragma once
#include <cstdint>
#include <vector>

namespace kel {

class TLineIndex {
 public:
  static constexpr uint64_t kBlock = 1 << 16;

  void Clear();
  // Counts the breaks of the bytes [at, at + length), handed over in order from the first byte
  // (a file read through); Finish closes the count at the bytes' size.
  void Count(const char* bytes, uint64_t at, uint64_t length);
  void Finish(uint64_t size);
  // Takes bytes appended at the end (the bytes are all of them, `size` before the append): their
  // breaks are counted and placed at once.
  void Append(const char* data, uint64_t size, uint64_t length);

  uint64_t Size() const { return FSize; }
  uint64_t Breaks() const { return FBefore.back(); }
  // Breaks in [0, offset) of `data` (the bytes indexed).
  uint64_t Before(const char* data, uint64_t offset) const;
  // Offset of break `n` (from 0; n < Breaks()).
  uint64_t Nth(const char* data, uint64_t n) const;

 private:
  const std::vector<uint16_t>& Block(const char* data, uint64_t k) const;
  uint64_t FSize = 0;
  std::vector<uint64_t> FBefore{0};  // breaks before block k; one entry more than blocks
  mutable std::vector<std::vector<uint16_t>> FOffsets;
  mutable std::vector<uint8_t> FPlaced;
};

}  // namespace kel
