/*
 * Builds, copies into GHND blocks and reads back the two device records declared in
 * PrintRecords.h. Writers fill a zeroed record or block, so every string gets its terminating NUL
 * from the zeroing. Readers copy into a local value and assign the caller's output only after
 * every check has passed.
 */
#include "host/printing/PrintRecords.h"

#include <algorithm>
#include <cstring>

namespace kel {

DEVMODEA MakeDevMode(const std::string& device, int16_t paper, bool landscape, int16_t copies) {
  DEVMODEA m{};
  // At most 31 bytes are copied, so the zeroed last byte always ends the name.
  std::memcpy(m.dmDeviceName, device.data(), std::min(device.size(), CCHDEVICENAME - 1));
  m.dmSpecVersion = DM_SPECVERSION;
  m.dmSize = sizeof(DEVMODEA);
  m.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
  m.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  m.dmPaperSize = paper;
  m.dmCopies = copies;
  m.dmScale = 100;
  return m;
}

HGLOBAL AllocDevMode(const DEVMODEA& mode) {
  const HGLOBAL h = GlobalAlloc(GHND, sizeof(DEVMODEA));
  if (!h) return 0;
  TGlobalLock lock(h);
  if (lock) std::memcpy(lock.Data(), &mode, sizeof mode);
  return h;
}

bool ReadDevMode(HGLOBAL h, DEVMODEA& mode) {
  const SIZE_T size = GlobalSize(h);
  if (size < kDevModeMinimumSize) return false;
  TGlobalLock lock(h);
  if (!lock) return false;
  DEVMODEA read{};
  std::memcpy(&read, lock.Data(), kDevModeMinimumSize);
  // The first 56 bytes are always present by the size check above, and they hold dmSize. A dmSize
  // outside 56..156 would let the copy below read past the record or past the local.
  if (read.dmSize < kDevModeMinimumSize || read.dmSize > sizeof(DEVMODEA)) return false;
  // For example, dmSize 100 with dmDriverExtra 60 in a block of 150 bytes gives 160 > 150, so the
  // block is refused.
  if (SIZE_T{read.dmSize} + read.dmDriverExtra > size) return false;
  std::memcpy(&read, lock.Data(), read.dmSize);
  mode = read;
  return true;
}

HGLOBAL AllocDevNames(const TDeviceNames& names) {
  // Driver "pdf", device "X" and port "a.pdf" give 8 + 9 + 3 NULs = 20 bytes, with offsets 8, 12
  // and 14.
  const size_t size = sizeof(DEVNAMES) + names.Driver.size() + names.Device.size() + names.Port.size() + 3;
  if (size > 0xFFFF) return 0;  // offsets are 16 bits
  const HGLOBAL h = GlobalAlloc(GHND, size);
  if (!h) return 0;
  TGlobalLock lock(h);
  if (!lock) return h;
  auto* bytes = static_cast<uint8_t*>(lock.Data());
  DEVNAMES header{};
  size_t at = sizeof(DEVNAMES);
  auto put = [&](const std::string& s, WORD& offset) {
    offset = static_cast<WORD>(at);
    std::memcpy(bytes + at, s.data(), s.size());
    at += s.size() + 1;  // the block is zeroed: the NUL is there
  };
  put(names.Driver, header.wDriverOffset);
  put(names.Device, header.wDeviceOffset);
  put(names.Port, header.wOutputOffset);
  header.wDefault = names.Default ? 1 : 0;
  // The header goes in last, once put has filled in all three offsets.
  std::memcpy(bytes, &header, sizeof header);
  return h;
}

bool ReadDevNames(HGLOBAL h, TDeviceNames& names) {
  const SIZE_T size = GlobalSize(h);
  if (size < sizeof(DEVNAMES)) return false;
  TGlobalLock lock(h);
  if (!lock) return false;
  const auto* bytes = static_cast<const uint8_t*>(lock.Data());
  DEVNAMES header;
  std::memcpy(&header, bytes, sizeof header);
  TDeviceNames read;
  auto get = [&](WORD offset, std::string& out) {
    if (offset < sizeof(DEVNAMES) || offset >= size) return false;
    const void* nul = std::memchr(bytes + offset, 0, size - offset);
    if (!nul) return false;
    out.assign(reinterpret_cast<const char*>(bytes + offset), static_cast<const uint8_t*>(nul) - (bytes + offset));
    return true;
  };
  if (!get(header.wDriverOffset, read.Driver) || !get(header.wDeviceOffset, read.Device) ||
      !get(header.wOutputOffset, read.Port))
    return false;
  // Only the lowest bit of wDefault counts.
  read.Default = header.wDefault & 1;
  names = std::move(read);
  return true;
}

}  // namespace kel
