// The device blocks that page setup and print dialogs exchange with the printer object, as the
// bytes they are: the device mode (paper, orientation, copies) and the device names (driver,
// device and port, each found at an offset in the block). Reading either from a block checks
// every size and offset first, so a corrupt block is refused instead of read past its end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/system/GlobalMemory.h"

namespace kel {

using WORD = uint16_t;
using BYTE = uint8_t;

constexpr size_t CCHDEVICENAME = 32, CCHFORMNAME = 32;

constexpr DWORD DM_ORIENTATION = 0x1, DM_PAPERSIZE = 0x2, DM_PAPERLENGTH = 0x4, DM_PAPERWIDTH = 0x8, DM_COPIES = 0x100;
constexpr int16_t DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2;
constexpr int16_t DMPAPER_LETTER = 1, DMPAPER_TABLOID = 3, DMPAPER_LEGAL = 5, DMPAPER_EXECUTIVE = 7, DMPAPER_A3 = 8,
                  DMPAPER_A4 = 9, DMPAPER_A5 = 11, DMPAPER_B5 = 13, DMPAPER_ENV_10 = 20, DMPAPER_ENV_DL = 27,
                  DMPAPER_ENV_C5 = 28;
constexpr WORD DM_SPECVERSION = 0x0401;

#pragma pack(push, 1)
struct DEVMODEA {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;         // the size of this record, without the driver's extra bytes
  WORD dmDriverExtra;  // bytes of the driver's own that follow the record
  DWORD dmFields;      // which of the fields below are set (DM_*)
  int16_t dmOrientation;
  int16_t dmPaperSize;
  int16_t dmPaperLength;  // tenths of a millimetre
  int16_t dmPaperWidth;
  int16_t dmScale;
  int16_t dmCopies;
  int16_t dmDefaultSource;
  int16_t dmPrintQuality;
  int16_t dmColor;
  int16_t dmDuplex;
  int16_t dmYResolution;
  int16_t dmTTOption;
  int16_t dmCollate;
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  DWORD dmDisplayFlags;
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};

struct DEVNAMES {
  WORD wDriverOffset;  // offsets from the start of the block
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
#pragma pack(pop)

static_assert(sizeof(DEVMODEA) == 156 && offsetof(DEVMODEA, dmOrientation) == 44 && offsetof(DEVMODEA, dmCopies) == 54);
static_assert(sizeof(DEVNAMES) == 8);

// The smallest device mode read: everything up to and including the copies.
constexpr size_t kDevModeMinimumSize = offsetof(DEVMODEA, dmCopies) + sizeof(int16_t);

// A device mode for a printer with paper, orientation and copies set.
DEVMODEA MakeDevMode(const std::string& device, int16_t paper, bool landscape, int16_t copies);
// A new GHND block holding `mode` (0 when it cannot be allocated).
HGLOBAL AllocDevMode(const DEVMODEA& mode);
// Reads a device-mode block: False (and `mode` untouched) for an unknown handle, a size field
// smaller than kDevModeMinimumSize or larger than the record, or a block too small for what its
// size fields claim. Fields beyond a shorter record's size read as 0.
bool ReadDevMode(HGLOBAL h, DEVMODEA& mode);

struct TDeviceNames {
  std::string Driver, Device, Port;
  bool Default = false;
};
// A new GHND block: the header, then driver, device and port names, each with its NUL.
HGLOBAL AllocDevNames(const TDeviceNames& names);
// Reads a device-names block: False for an unknown handle, a block shorter than the header, an
// offset inside the header or past the end, or a name without its terminating NUL in the block.
bool ReadDevNames(HGLOBAL h, TDeviceNames& names);

}  // namespace kel
