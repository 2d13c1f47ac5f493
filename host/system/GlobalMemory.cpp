#include "host/system/GlobalMemory.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>

namespace kel {

namespace {

struct TBlock {
  std::unique_ptr<uint8_t[]> Bytes;
  SIZE_T Size = 0;
  int Locks = 0;
};

struct TBlockTable {
  std::map<HGLOBAL, TBlock> Blocks;
  // Odd numbers far from small integers, so that a count or an index is never taken for one.
  HGLOBAL Next = 0x40001;
  DWORD LastError = ERROR_SUCCESS;
};

TBlockTable& Table() {
  static auto* table = new TBlockTable;  // lives as long as the process: blocks may be freed at exit
  return *table;
}

TBlock* Find(HGLOBAL h) {
  auto it = Table().Blocks.find(h);
  if (it == Table().Blocks.end()) {
    Table().LastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  return &it->second;
}

std::string Num(unsigned long long v) { return std::to_string(v); }

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
  RecordSysCall({"GlobalAlloc", {{"uFlags", Num(uFlags)}, {"dwBytes", Num(dwBytes)}}});
  if (uFlags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT)) {
    Table().LastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  if (dwBytes > GlobalBlockLimit) {
    Table().LastError = ERROR_NOT_ENOUGH_MEMORY;
    return 0;
  }
  TBlock block;
  block.Size = dwBytes;
  // A block of 0 bytes is still a block; it gets one byte so that locking it gives a pointer.
  block.Bytes.reset(new (std::nothrow) uint8_t[dwBytes ? dwBytes : 1]);
  if (!block.Bytes) {
    Table().LastError = ERROR_NOT_ENOUGH_MEMORY;
    return 0;
  }
  // Uninitialised memory is never handed out, with or without GMEM_ZEROINIT.
  std::fill_n(block.Bytes.get(), dwBytes ? dwBytes : 1, uint8_t{0});
  const HGLOBAL h = Table().Next;
  Table().Next += 2;
  Table().Blocks.emplace(h, std::move(block));
  return h;
}

void* GlobalLock(HGLOBAL hMem) {
  RecordSysCall({"GlobalLock", {{"hMem", Num(hMem)}}});
  TBlock* b = Find(hMem);
  if (!b) return nullptr;
  ++b->Locks;
  return b->Bytes.get();
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  RecordSysCall({"GlobalUnlock", {{"hMem", Num(hMem)}}});
  TBlock* b = Find(hMem);
  if (!b) return 0;
  if (b->Locks == 0) {
    Table().LastError = ERROR_NOT_LOCKED;
    return 0;
  }
  --b->Locks;
  if (b->Locks == 0) Table().LastError = ERROR_SUCCESS;
  return b->Locks > 0;
}

SIZE_T GlobalSize(HGLOBAL hMem) {
  RecordSysCall({"GlobalSize", {{"hMem", Num(hMem)}}});
  TBlock* b = Find(hMem);
  return b ? b->Size : 0;
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
  RecordSysCall({"GlobalFree", {{"hMem", Num(hMem)}}});
  if (!Find(hMem)) return hMem;
  Table().Blocks.erase(hMem);
  return 0;
}

DWORD GetLastError() { return Table().LastError; }
void SetLastError(DWORD dwErrCode) { Table().LastError = dwErrCode; }

size_t LiveGlobalBlocks() { return Table().Blocks.size(); }

int GlobalLockCount(HGLOBAL hMem) {
  auto it = Table().Blocks.find(hMem);
  return it == Table().Blocks.end() ? -1 : it->second.Locks;
}

}  // namespace kel
