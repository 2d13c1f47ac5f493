#include "host/text/MappedFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "host/base/Exceptions.h"

namespace kel {

namespace {

constexpr size_t kBlock = 1 << 20;

// A quick hash of a stream of bytes, the same however the stream comes cut into blocks: enough
// to tell whether a file still holds what it held, not a defence against anyone.
class TDigest {
 public:
  void Add(const char* p, uint64_t n) {
    FLength += n;
    if (FFill > 0) {
      const uint64_t take = std::min<uint64_t>(8 - FFill, n);
      std::memcpy(FPart + FFill, p, take);
      FFill += take, p += take, n -= take;
      if (FFill < 8) return;
      Mix(FPart), FFill = 0;
    }
    for (; n >= 8; p += 8, n -= 8) Mix(p);
    std::memcpy(FPart, p, n);
    FFill = n;
  }
  uint64_t Value() const {
    TDigest last = *this;
    std::memset(last.FPart + last.FFill, 0, 8 - last.FFill);
    last.Mix(last.FPart);
    return last.FHash ^ FLength;
  }

 private:
  void Mix(const char* bytes) {
    uint64_t w;
    std::memcpy(&w, bytes, 8);
    const uint64_t h = FHash ^ w;
    FHash = ((h << 29) | (h >> 35)) * 0x9E3779B97F4A7C15u;
  }
  uint64_t FHash = 0xCBF29CE484222325u, FLength = 0, FFill = 0;
  char FPart[8] = {};
};

// Reads [0, size) of `fd` a block at a time into `take`; EInOutError when it cannot.
template <class Take>
void ReadThrough(int fd, uint64_t size, Take&& take) {
  std::vector<char> block(kBlock);
  for (uint64_t at = 0; at < size;) {
    const ssize_t n = ::pread(fd, block.data(), std::min<uint64_t>(block.size(), size - at), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EInOutError(std::string("Cannot read the file: ") + std::strerror(errno));
    if (n == 0) throw EInOutError("Cannot read the file: it became shorter while it was read");
    take(block.data(), at, static_cast<uint64_t>(n));
    at += static_cast<uint64_t>(n);
  }
}

// A file cut short by another program leaves pages of its mapping with no bytes behind them, and
// reading one raises SIGBUS. Mappings are guarded: such a page is replaced by one of zeros and
// its mapping is marked damaged, so that the editor reads on and nothing of it is saved. A bus
// error anywhere else goes to the handler that was there before, or ends the process as usual.
struct TGuardSlot {
  std::atomic<uintptr_t> Start{0}, End{0};
  std::atomic<bool> Damaged{false};
};
TGuardSlot GuardSlots[64];
struct sigaction PreviousBusAction;
uintptr_t GuardPageSize = 4096;

void OnBusError(int sig, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (TGuardSlot& slot : GuardSlots) {
    const uintptr_t start = slot.Start.load(), end = slot.End.load();
    if (start == 0 || at < start || at >= end) continue;
    void* page = reinterpret_cast<void*>(at & ~(GuardPageSize - 1));
    if (::mmap(page, GuardPageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      slot.Damaged.store(true);
      return;
    }
  }
  const struct sigaction& before = PreviousBusAction;
  if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) return before.sa_sigaction(sig, info, context);
  if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN)
    return before.sa_handler(sig);
  // The faulting access runs again and ends the process as it would have without us.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(SIGBUS, &fallback, nullptr);
}

int GuardMapping(const char* data, uint64_t size) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    GuardPageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = &OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &PreviousBusAction);
  });
  const auto start = reinterpret_cast<uintptr_t>(data);
  for (int i = 0; i < static_cast<int>(std::size(GuardSlots)); ++i) {
    uintptr_t free = 0;
    if (!GuardSlots[i].Start.compare_exchange_strong(free, start)) continue;
    // The slot takes faults only once its end is set, after the mark of its last user is cleared.
    GuardSlots[i].Damaged.store(false);
    GuardSlots[i].End.store(start + (size + GuardPageSize - 1) / GuardPageSize * GuardPageSize);
    return i;
  }
  return -1;  // more mappings than slots: this one goes unguarded
}

void Unguard(int slot) {
  if (slot < 0) return;
  GuardSlots[slot].End.store(0);
  GuardSlots[slot].Start.store(0);
}

}  // namespace

TMappedFile::TMappedFile(int fd, uint64_t size) : FSize(size) {
  struct stat st {};
  FFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (FFd < 0 || ::fstat(FFd, &st) != 0) {
    const int error = errno;
    if (FFd >= 0) ::close(FFd);
    throw EInOutError(std::string("Cannot map the file: ") + std::strerror(error));
  }
  FModifiedSec = st.st_mtim.tv_sec, FModifiedNsec = st.st_mtim.tv_nsec;
  if (size == 0) return;
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) {
    const int error = errno;
    ::close(FFd);
    throw EInOutError(std::string("Cannot map the file: ") + std::strerror(error));
  }
  FData = static_cast<const char*>(p);
  FGuard = GuardMapping(FData, FSize);
}

TMappedFile::~TMappedFile() {
  Unguard(FGuard);
  if (FData) ::munmap(const_cast<char*>(FData), FSize);
  ::close(FFd);
}

bool TMappedFile::Unchanged() const {
  if (FGuard >= 0 && GuardSlots[FGuard].Damaged.load()) return false;
  struct stat st {};
  if (::fstat(FFd, &st) != 0) return false;
  if (static_cast<uint64_t>(st.st_size) == FSize && st.st_mtim.tv_sec == FModifiedSec &&
      st.st_mtim.tv_nsec == FModifiedNsec)
    return true;
  // Written since: a file that only grew (a log, say) still holds our bytes; read them again to
  // know. One that shrank does not, and reading its mapping past the end would fault.
  if (static_cast<uint64_t>(st.st_size) < FSize) return false;
  TDigest digest;
  try {
    ReadThrough(FFd, FSize, [&](const char* data, uint64_t, uint64_t n) { digest.Add(data, n); });
  } catch (const EInOutError&) {
    return false;
  }
  return digest.Value() == FDigest;
}

void TMappedFile::Release(uint64_t offset, uint64_t length) const {
  if (!FData) return;
  const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  const uint64_t from = offset / page * page, to = std::min(FSize, offset + length) / page * page;
  if (to > from) ::madvise(const_cast<char*>(FData) + from, to - from, MADV_DONTNEED);
}

void TMappedFile::Scan(const std::function<void(const char*, uint64_t, uint64_t)>& take) {
  TDigest digest;
  ReadThrough(FFd, FSize, [&](const char* block, uint64_t at, uint64_t n) {
    digest.Add(block, n);
    take(block, at, n);
  });
  FDigest = digest.Value();
}

}  // namespace kel
