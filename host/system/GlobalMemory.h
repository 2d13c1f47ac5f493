// Global memory blocks: the movable blocks that dialogs and the printer object hand each other
// (device modes, device names). A block is reached only through its handle; the table refuses
// what would be undefined elsewhere: an unknown or already freed handle, and an unlock below
// zero. Each refusal leaves its reason for GetLastError. Every call is recorded like the others
// in SysCalls.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/system/SysCalls.h"

namespace kel {

using HGLOBAL = uintptr_t;
using SIZE_T = size_t;
using DWORD = uint32_t;

constexpr UINT GMEM_FIXED = 0x0000, GMEM_MOVEABLE = 0x0002, GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT, GPTR = GMEM_FIXED | GMEM_ZEROINIT;

constexpr DWORD ERROR_SUCCESS = 0, ERROR_INVALID_HANDLE = 6, ERROR_NOT_ENOUGH_MEMORY = 8, ERROR_INVALID_PARAMETER = 87,
                ERROR_NOT_LOCKED = 158;

// The largest block handed out; larger requests fail with ERROR_NOT_ENOUGH_MEMORY.
constexpr SIZE_T GlobalBlockLimit = SIZE_T{64} << 20;

// A new block of dwBytes (zeroed with GMEM_ZEROINIT); 0 when it cannot be had. Handles are never
// reused, so a freed handle stays recognisably dead.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// The block's bytes, with its lock count raised; null for an unknown handle.
void* GlobalLock(HGLOBAL hMem);
// Lowers the lock count; returns whether the block stays locked. An unlocked block gives FALSE
// with ERROR_NOT_LOCKED (the count never goes below zero).
BOOL GlobalUnlock(HGLOBAL hMem);
// The block's size in bytes; 0 for an unknown handle.
SIZE_T GlobalSize(HGLOBAL hMem);
// Frees the block: 0 on success, the handle itself when it names no live block.
HGLOBAL GlobalFree(HGLOBAL hMem);
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

// For tests and tools: how many blocks are allocated now, and a block's lock count (-1 when the
// handle names no live block).
size_t LiveGlobalBlocks();
int GlobalLockCount(HGLOBAL hMem);

// Locks a block for as long as it lives.
class TGlobalLock {
 public:
  explicit TGlobalLock(HGLOBAL h) : FHandle(h), FData(h ? GlobalLock(h) : nullptr) {}
  ~TGlobalLock() {
    if (FData) GlobalUnlock(FHandle);
  }
  TGlobalLock(const TGlobalLock&) = delete;
  TGlobalLock& operator=(const TGlobalLock&) = delete;
  void* Data() const { return FData; }
  explicit operator bool() const { return FData != nullptr; }

 private:
  HGLOBAL FHandle;
  void* FData;
};

}  // namespace kel
