#include "host/text/TextBuffer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <utility>

#include "host/base/Exceptions.h"
#include "host/base/Utf8.h"

namespace kel {

namespace {

constexpr uint64_t kLinesPerCheckpoint = 64;
constexpr size_t kBlock = 1 << 20;

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw EInOutError(what + " \"" + path + "\": " + std::strerror(error));
}

// Closes a descriptor on every way out.
struct Fd {
  int Value = -1;
  ~Fd() {
    if (Value >= 0) ::close(Value);
  }
};

uint64_t CountIn(const char* data, uint64_t length) {
  return static_cast<uint64_t>(std::count(data, data + length, '\n'));
}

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

TTextBuffer::TTextBuffer() = default;
TTextBuffer::~TTextBuffer() = default;

const char* TTextBuffer::SourceData(TSource s) const {
  return s == Original ? (FFile ? FFile->Data() : nullptr) : FAdded.data();
}

void TTextBuffer::Clear() {
  FFile.reset();
  FCheckpoints.clear();
  FAdded.clear();
  FAddedCheckpoints.assign(1, 0);
  FAddedBreaks = 0;
  FPieces.clear();
  FSize = FBreaks = 0;
}

void TTextBuffer::SetText(std::string_view bytes) {
  Clear();
  Insert(0, bytes);
}

void TTextBuffer::LoadFromFile(const std::string& path) {
  Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (fd.Value < 0) Fail("Cannot open file", path, errno);
  struct stat st {};
  if (::fstat(fd.Value, &st) != 0) Fail("Cannot open file", path, errno);
  if (S_ISDIR(st.st_mode)) Fail("Cannot open file", path, EISDIR);
  // A device is no text file: some never end (/dev/zero), a disk is read whole into memory, and
  // a terminal waits for someone to type. Pipes and the kernel's own files are read as streams.
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
    throw EInOutError("Cannot open file \"" + path + "\": it is a device, not a file");

  TTextBuffer loaded;
  // A regular file of size 0 may still have bytes to read (the kernel's own files do).
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    loaded.FFile = std::make_unique<TMappedFile>(fd.Value, static_cast<uint64_t>(st.st_size));
    loaded.IndexOriginal(fd.Value);
    loaded.FPieces.push_back({Original, 0, loaded.FFile->Size(), loaded.FBreaks});
    loaded.FSize = loaded.FFile->Size();
  } else {
    // A pipe or a device has no size to map: its bytes are read as they come.
    std::string bytes;
    std::vector<char> block(kBlock);
    for (;;) {
      const ssize_t n = ::read(fd.Value, block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail("Cannot read file", path, errno);
      if (n == 0) break;
      bytes.append(block.data(), static_cast<size_t>(n));
    }
    loaded.Insert(0, bytes);
  }
  std::swap(FFile, loaded.FFile);
  std::swap(FCheckpoints, loaded.FCheckpoints);
  std::swap(FAdded, loaded.FAdded);
  std::swap(FAddedCheckpoints, loaded.FAddedCheckpoints);
  std::swap(FAddedBreaks, loaded.FAddedBreaks);
  std::swap(FPieces, loaded.FPieces);
  std::swap(FSize, loaded.FSize);
  std::swap(FBreaks, loaded.FBreaks);
}

void TTextBuffer::IndexOriginal(int fd) {
  // Read through a small block rather than the mapping: the scan leaves no file pages behind in
  // this process, and a failing disk reports an error here instead of a fault later.
  FCheckpoints.assign(1, 0);
  FBreaks = 0;
  TDigest digest;
  ReadThrough(fd, FFile->Size(), [&](const char* block, uint64_t at, uint64_t n) {
    digest.Add(block, n);
    const char* p = block;
    const char* end = p + n;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
      ++p;
      if (++FBreaks % kLinesPerCheckpoint == 0) FCheckpoints.push_back(at + static_cast<uint64_t>(p - block));
    }
  });
  FFile->SetDigest(digest.Value());
}

uint64_t TTextBuffer::BreaksBefore(TSource s, uint64_t offset) const {
  const std::vector<uint64_t>& checkpoints = s == Original ? FCheckpoints : FAddedCheckpoints;
  const auto it = std::upper_bound(checkpoints.begin(), checkpoints.end(), offset) - 1;
  const uint64_t from = *it;
  return static_cast<uint64_t>(it - checkpoints.begin()) * kLinesPerCheckpoint +
         CountIn(SourceData(s) + from, offset - from);
}

uint64_t TTextBuffer::SourceLineStart(TSource s, uint64_t line) const {
  const std::vector<uint64_t>& checkpoints = s == Original ? FCheckpoints : FAddedCheckpoints;
  const uint64_t k = line / kLinesPerCheckpoint;
  uint64_t pos = checkpoints.at(k);
  const char* data = SourceData(s);
  const uint64_t size = s == Original ? FFile->Size() : FAdded.size();
  for (uint64_t left = line - k * kLinesPerCheckpoint; left > 0; --left) {
    const void* nl = std::memchr(data + pos, '\n', size - pos);
    // Bytes that another program rewrote may no longer agree with the index.
    if (!nl) return size;
    pos = static_cast<uint64_t>(static_cast<const char*>(nl) - data) + 1;
  }
  return pos;
}

void TTextBuffer::AppendAdded(std::string_view bytes) {
  const uint64_t base = FAdded.size();
  FAdded.append(bytes);
  const char* data = FAdded.data();
  const char* end = data + FAdded.size();
  for (const char* p = data + base;
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))));) {
    ++p;
    if (++FAddedBreaks % kLinesPerCheckpoint == 0) FAddedCheckpoints.push_back(static_cast<uint64_t>(p - data));
  }
}

uint64_t TTextBuffer::CountBreaks(TSource s, uint64_t start, uint64_t length) const {
  return BreaksBefore(s, start + length) - BreaksBefore(s, start);
}

uint64_t TTextBuffer::NthBreak(const Piece& p, uint64_t n) const {
  return SourceLineStart(p.Source, BreaksBefore(p.Source, p.Start) + n + 1) - 1;
}

uint64_t TTextBuffer::LineStart(uint64_t line) const {
  if (line == 0) return 0;
  if (line > FBreaks) return FSize;
  uint64_t pos = 0, before = 0;
  for (const Piece& p : FPieces) {
    if (before + p.Breaks >= line) return pos + (NthBreak(p, line - before - 1) - p.Start) + 1;
    before += p.Breaks;
    pos += p.Length;
  }
  return FSize;
}

uint64_t TTextBuffer::LineEnd(uint64_t line) const {
  if (line >= FBreaks) return FSize;
  const uint64_t start = LineStart(line), brk = LineStart(line + 1) - 1;
  return brk > start && At(brk - 1) == '\r' ? brk - 1 : brk;
}

uint64_t TTextBuffer::LineOf(uint64_t offset) const {
  uint64_t pos = 0, before = 0;
  for (const Piece& p : FPieces) {
    if (offset < pos + p.Length) return before + CountBreaks(p.Source, p.Start, offset - pos);
    before += p.Breaks;
    pos += p.Length;
  }
  return FBreaks;
}

std::string TTextBuffer::Line(uint64_t line) const {
  const uint64_t start = LineStart(line);
  return Text(start, LineEnd(line) - start);
}

std::string TTextBuffer::Text(uint64_t offset, uint64_t length) const {
  std::string out;
  if (offset >= FSize) return out;
  length = std::min(length, FSize - offset);
  out.reserve(length);
  uint64_t pos = 0;
  for (const Piece& p : FPieces) {
    if (out.size() == length) break;
    const uint64_t end = pos + p.Length;
    if (end > offset) {
      const uint64_t from = std::max(offset, pos) - pos;
      const uint64_t take = std::min(p.Length - from, length - out.size());
      out.append(SourceData(p.Source) + p.Start + from, take);
    }
    pos = end;
  }
  return out;
}

char TTextBuffer::At(uint64_t offset) const {
  uint64_t pos = 0;
  for (const Piece& p : FPieces) {
    if (offset < pos + p.Length) return SourceData(p.Source)[p.Start + offset - pos];
    pos += p.Length;
  }
  return 0;
}

size_t TTextBuffer::Split(uint64_t offset) {
  uint64_t pos = 0;
  for (size_t i = 0; i < FPieces.size(); ++i) {
    Piece& p = FPieces[i];
    if (offset == pos) return i;
    if (offset < pos + p.Length) {
      const uint64_t leftLength = offset - pos;
      Piece right{p.Source, p.Start + leftLength, p.Length - leftLength, 0};
      const uint64_t leftBreaks = CountBreaks(p.Source, p.Start, leftLength);
      right.Breaks = p.Breaks - leftBreaks;
      p.Length = leftLength;
      p.Breaks = leftBreaks;
      FPieces.insert(FPieces.begin() + static_cast<ptrdiff_t>(i) + 1, right);
      return i + 1;
    }
    pos += p.Length;
  }
  return FPieces.size();
}

void TTextBuffer::Insert(uint64_t offset, std::string_view bytes) {
  if (bytes.empty()) return;
  offset = std::min(offset, FSize);
  const uint64_t breaks = CountIn(bytes.data(), bytes.size());
  // Typing appends to the piece it made a moment ago: one piece per run of typing.
  uint64_t pos = 0;
  for (Piece& p : FPieces) {
    pos += p.Length;
    if (pos == offset && p.Source == Added && p.Start + p.Length == FAdded.size()) {
      AppendAdded(bytes);
      p.Length += bytes.size(), p.Breaks += breaks;
      FSize += bytes.size(), FBreaks += breaks;
      return;
    }
    if (pos >= offset) break;
  }
  const size_t at = Split(offset);
  FPieces.insert(FPieces.begin() + static_cast<ptrdiff_t>(at), Piece{Added, FAdded.size(), bytes.size(), breaks});
  AppendAdded(bytes);
  FSize += bytes.size(), FBreaks += breaks;
}

void TTextBuffer::Erase(uint64_t offset, uint64_t length) {
  if (offset >= FSize) return;
  length = std::min(length, FSize - offset);
  if (length == 0) return;
  const size_t from = Split(offset);
  const size_t to = Split(offset + length);
  for (size_t i = from; i < to; ++i) FSize -= FPieces[i].Length, FBreaks -= FPieces[i].Breaks;
  FPieces.erase(FPieces.begin() + static_cast<ptrdiff_t>(from), FPieces.begin() + static_cast<ptrdiff_t>(to));
}

std::string_view TTextBuffer::LineBreak() const {
  if (FBreaks == 0) return "\n";
  const uint64_t brk = LineStart(1) - 1;
  return brk > 0 && At(brk - 1) == '\r' ? "\r\n" : "\n";
}

void TTextBuffer::SaveToFile(const std::string& path) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A link stays a link: the file it points to is the one replaced.
  fs::path target = fs::is_symlink(fs::symlink_status(path, ec)) ? fs::weakly_canonical(path, ec) : fs::path(path);
  if (ec) target = path;
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail("Cannot save file", path, EISDIR);
  // Renaming over the file needs only the folder's permission: a file that this user may not
  // write (read-only, or someone else's) is refused as writing it in place would be.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) Fail("Cannot save file", path, errno);
  if (FFile && std::any_of(FPieces.begin(), FPieces.end(), [](const Piece& p) { return p.Source == Original; }) &&
      !FFile->Unchanged())
    throw EInOutError("Cannot save file \"" + path +
                      "\": the file the text was opened from has been changed by another program since");
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

  auto writeText = [&](int fd) {
    auto write = [&](const char* data, uint64_t length) {
      while (length > 0) {
        const ssize_t n = ::write(fd, data, std::min<uint64_t>(length, kBlock * 8));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail("Cannot save file", path, errno);
        data += n, length -= static_cast<uint64_t>(n);
      }
    };
    for (const Piece& p : FPieces) {
      // Mapped bytes are written a slice at a time and their pages let go behind: saving a large
      // file does not pull all of it into this process's memory.
      for (uint64_t done = 0; done < p.Length;) {
        const uint64_t slice = std::min<uint64_t>(p.Length - done, kBlock * 8);
        write(SourceData(p.Source) + p.Start + done, slice);
        if (p.Source == Original) FFile->Release(p.Start + done, slice);
        done += slice;
      }
    }
  };

  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe takes the bytes as they are written; renaming a file over it would put a
    // plain file in its place. Nobody reading a pipe is an error, not a wait without end.
    Fd out{::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)};
    if (out.Value < 0) Fail("Cannot save file", path, errno);
    ::fcntl(out.Value, F_SETFL, ::fcntl(out.Value, F_GETFL) & ~O_NONBLOCK);
    writeText(out.Value);
    if (::close(std::exchange(out.Value, -1)) != 0) Fail("Cannot save file", path, errno);
    return;
  }

  // Named after the target, but short enough for any name the folder takes (255 bytes).
  std::string temp = (folder / ("." + target.filename().string().substr(0, 200) + ".XXXXXX")).string();
  Fd fd{::mkstemp(temp.data())};
  if (fd.Value < 0) Fail("Cannot save file", path, errno);
  struct Cleanup {
    const std::string& Temp;
    bool Done = false;
    ~Cleanup() {
      if (!Done) ::unlink(Temp.c_str());
    }
  } cleanup{temp};
  writeText(fd.Value);
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
    if (::fchown(fd.Value, st.st_uid, st.st_gid) != 0) {
      // Only the owner's group may be out of reach for an ordinary user; the mode still applies.
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd.Value, mode) != 0) Fail("Cannot save file", path, errno);
  if (::fsync(fd.Value) != 0) Fail("Cannot save file", path, errno);
  const int closing = std::exchange(fd.Value, -1);
  if (::close(closing) != 0) Fail("Cannot save file", path, errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) Fail("Cannot save file", path, errno);
  cleanup.Done = true;
  // The rename itself reaches the disk with the folder.
  Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.Value >= 0) ::fsync(dir.Value);
}

size_t Utf8CharLength(std::string_view s, size_t i) { return i < s.size() ? Utf8CharSize(s, i) : 1; }

}  // namespace kel
