#include "host/text/TextBuffer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "host/base/AtomicSave.h"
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

}  // namespace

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
  // Opened without waiting: a named pipe that nobody writes to would hold the open for ever.
  Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (fd.Value < 0 && errno == ENXIO)
    throw EInOutError("Cannot open file \"" + path + "\": it is a socket, not a file");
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
    loaded.IndexOriginal();
    loaded.FPieces.push_back({Original, 0, loaded.FFile->Size(), loaded.FBreaks});
    loaded.FSize = loaded.FFile->Size();
  } else {
    // A pipe or a device has no size to map: its bytes are read as they come.
    std::string bytes;
    std::vector<char> block(kBlock);
    if (S_ISFIFO(st.st_mode)) {
      // A pipe is read while someone writes to it (EAGAIN: a writer, nothing written yet); one
      // without a writer is refused rather than read as an empty text.
      ssize_t n;
      do n = ::read(fd.Value, block.data(), block.size());
      while (n < 0 && errno == EINTR);
      if (n == 0)
        throw EInOutError("Cannot open file \"" + path + "\": it is a named pipe (FIFO) that nobody writes to");
      if (n < 0 && errno != EAGAIN) Fail("Cannot read file", path, errno);
      if (n > 0) bytes.append(block.data(), static_cast<size_t>(n));
    }
    ::fcntl(fd.Value, F_SETFL, ::fcntl(fd.Value, F_GETFL) & ~O_NONBLOCK);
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

void TTextBuffer::IndexOriginal() {
  FCheckpoints.assign(1, 0);
  FBreaks = 0;
  FFile->Scan([&](const char* block, uint64_t at, uint64_t n) {
    const char* p = block;
    const char* end = p + n;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
      ++p;
      if (++FBreaks % kLinesPerCheckpoint == 0) FCheckpoints.push_back(at + static_cast<uint64_t>(p - block));
    }
  });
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
  if (FFile && std::any_of(FPieces.begin(), FPieces.end(), [](const Piece& p) { return p.Source == Original; }) &&
      !FFile->Unchanged())
    throw EInOutError("Cannot save file \"" + path +
                      "\": the file the text was opened from has been changed by another program since");
  SaveFileAtomically(path, [&](const TWriteBytes& write) {
    for (const Piece& p : FPieces) {
      // Mapped bytes are written a slice at a time and their pages let go behind: saving a large
      // file does not pull all of it into this process's memory.
      for (uint64_t done = 0; done < p.Length;) {
        const uint64_t slice = std::min<uint64_t>(p.Length - done, kBlock * 8);
        write(std::string_view(SourceData(p.Source) + p.Start + done, slice));
        if (p.Source == Original) FFile->Release(p.Start + done, slice);
        done += slice;
      }
    }
  });
}

size_t Utf8CharLength(std::string_view s, size_t i) { return i < s.size() ? Utf8CharSize(s, i) : 1; }

}  // namespace kel
