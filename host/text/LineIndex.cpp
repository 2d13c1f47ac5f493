/*
 * Indexes the '\n' bytes of a byte run in 64 KiB blocks. FBefore holds cumulative counts, so entry
 * k is the number of breaks before block k. FOffsets holds each block's break offsets and is
 * filled by Block on first use, with FPlaced marking the filled blocks. The index is built either
 * by Count calls in order followed by Finish, which leaves every block to be filled later, or by
 * Append, which places the breaks of new bytes at once.
 */
#include "host/text/LineIndex.h"

#include <algorithm>
#include <cstring>

namespace kel {

namespace {

uint64_t CountIn(const char* p, uint64_t n) { return static_cast<uint64_t>(std::count(p, p + n, '\n')); }

}  // namespace

// Leaves the single entry 0 in FBefore, so Breaks() reads 0 and Nth has an entry to search.
void TLineIndex::Clear() {
  FSize = 0;
  FBefore.assign(1, 0);
  FOffsets.clear();
  FPlaced.clear();
}

// Splits a range at block edges. For example, at = 65530 with length 10 adds 6 bytes to block 0
// and 4 to block 1. A new entry copies the previous total first, which is why the calls must come
// in order from byte 0.
void TLineIndex::Count(const char* bytes, uint64_t at, uint64_t length) {
  while (length > 0) {
    const uint64_t k = at / kBlock;
    const uint64_t take = std::min(length, (k + 1) * kBlock - at);
    while (FBefore.size() < k + 2) FBefore.push_back(FBefore.back());
    FBefore[k + 1] += CountIn(bytes, take);
    bytes += take, at += take, length -= take;
  }
}

// For a size of 65537 there are 2 blocks. Every block starts unplaced, with empty offsets.
void TLineIndex::Finish(uint64_t size) {
  FSize = size;
  const uint64_t blocks = (size + kBlock - 1) / kBlock;
  while (FBefore.size() < blocks + 1) FBefore.push_back(FBefore.back());
  FOffsets.assign(blocks, {});
  FPlaced.assign(blocks, 0);
}

void TLineIndex::Append(const char* data, uint64_t size, uint64_t length) {
  uint64_t at = size;
  const uint64_t end = size + length;
  while (at < end) {
    const uint64_t k = at / kBlock;
    const uint64_t take = std::min(end - at, (k + 1) * kBlock - at);
    while (FBefore.size() < k + 2) FBefore.push_back(FBefore.back());
    // Blocks made here are marked placed, because their breaks are pushed below as they are found.
    if (FOffsets.size() < k + 1) FOffsets.resize(k + 1), FPlaced.resize(k + 1, 1);
    std::vector<uint16_t>& offsets = FOffsets[k];
    const char* from = data + at;
    const char* stop = from + take;
    for (const char* p = from; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(stop - p))));
         ++p) {
      // The offset is relative to the block start and stays below 65536, so it fits in 16 bits.
      offsets.push_back(static_cast<uint16_t>(static_cast<uint64_t>(p - data) - k * kBlock));
      ++FBefore[k + 1];
    }
    at += take;
  }
  FSize = end;
}

const std::vector<uint16_t>& TLineIndex::Block(const char* data, uint64_t k) const {
  std::vector<uint16_t>& offsets = FOffsets[k];
  if (FPlaced[k]) return offsets;
  FPlaced[k] = 1;
  const uint64_t from = k * kBlock, length = std::min(kBlock, FSize - from);
  // The number of breaks the block must hold comes from the counts, not from the bytes as they are
  // now.
  const uint64_t expected = FBefore[k + 1] - FBefore[k];
  offsets.reserve(expected);
  const char* start = data + from;
  const char* stop = start + length;
  for (const char* p = start;
       offsets.size() < expected && (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(stop - p))));
       ++p)
    offsets.push_back(static_cast<uint16_t>(p - start));
  // Bytes another program rewrote since they were counted no longer agree with the count: the
  // block keeps the count, so that every answer stays within the text.
  while (offsets.size() < expected) offsets.push_back(static_cast<uint16_t>(length - 1));
  return offsets;
}

uint64_t TLineIndex::Before(const char* data, uint64_t offset) const {
  const uint64_t k = offset / kBlock;
  // An offset past the last block has every break before it.
  if (k >= FOffsets.size()) return FBefore.back();
  const std::vector<uint16_t>& offsets = Block(data, k);
  const auto inside = static_cast<uint16_t>(offset - k * kBlock);
  // lower_bound counts the breaks strictly before the offset. With breaks at 3 and 10 in block 0,
  // offset 10 gives 1.
  return FBefore[k] + static_cast<uint64_t>(std::lower_bound(offsets.begin(), offsets.end(), inside) - offsets.begin());
}

uint64_t TLineIndex::Nth(const char* data, uint64_t n) const {
  // Picks the last block whose count-before is at most n. With FBefore {0,2,5} and n = 3,
  // upper_bound stops at index 2, so k = 1, and the answer is entry 1 of block 1.
  const auto k = static_cast<uint64_t>(std::upper_bound(FBefore.begin(), FBefore.end(), n) - FBefore.begin()) - 1;
  if (k >= FOffsets.size()) return FSize;
  return k * kBlock + Block(data, k)[n - FBefore[k]];
}

}  // namespace kel
