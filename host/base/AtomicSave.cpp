#include "host/base/AtomicSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "host/base/Exceptions.h"
#include "host/base/ScopeGuard.h"

namespace kel {

namespace {

namespace fs = std::filesystem;

// Large enough that writing costs little per call, small enough to let go of mapped pages behind.
constexpr size_t kWriteSlice = 8 << 20;
// As the system itself gives up following links.
constexpr int kMaxLinks = 40;

[[noreturn]] void Fail(const std::string& path, int error) {
  throw EInOutError("Cannot save file \"" + path + "\": " + std::strerror(error));
}

// Closes a descriptor on every way out.
struct Fd {
  int Value = -1;
  ~Fd() {
    if (Value >= 0) ::close(Value);
  }
};

TWriteBytes WriterTo(int fd, const std::string& path) {
  return [fd, &path](std::string_view bytes) {
    const char* data = bytes.data();
    size_t length = bytes.size();
    while (length > 0) {
      const ssize_t n = ::write(fd, data, std::min(length, kWriteSlice));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(path, errno);
      data += n, length -= static_cast<size_t>(n);
    }
  };
}

}  // namespace

std::string SaveTarget(const std::string& path) {
  fs::path target = path;
  for (int links = 0;; ++links) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(target, ec))) return target.string();
    if (links == kMaxLinks) Fail(path, ELOOP);
    const fs::path to = fs::read_symlink(target, ec);
    if (ec) Fail(path, ec.value());
    // A relative link counts from the folder that holds it, not from ours.
    target = to.is_absolute() ? to : target.parent_path() / to;
  }
}

void SaveFileAtomically(const std::string& path, std::string_view bytes) {
  SaveFileAtomically(path, [bytes](const TWriteBytes& write) { write(bytes); });
}

void SaveFileAtomically(const std::string& path, const std::function<void(const TWriteBytes&)>& produce) {
  const fs::path target = SaveTarget(path);
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail(path, EISDIR);
  // Renaming over the file needs only the folder's permission: a file that this user may not
  // write (read-only, or someone else's) is refused as writing it in place would be.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) Fail(path, errno);

  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe takes the bytes as they are written; renaming a file over it would put a
    // plain file in its place. Nobody reading a pipe is an error, not a wait without end.
    Fd out{::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)};
    if (out.Value < 0) Fail(path, errno);
    ::fcntl(out.Value, F_SETFL, ::fcntl(out.Value, F_GETFL) & ~O_NONBLOCK);
    produce(WriterTo(out.Value, path));
    if (::close(std::exchange(out.Value, -1)) != 0) Fail(path, errno);
    return;
  }

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // Named after the target, but short enough for any name the folder takes (255 bytes).
  std::string temp = (folder / ("." + target.filename().string().substr(0, 200) + ".XXXXXX")).string();
  Fd fd{::mkstemp(temp.data())};
  if (fd.Value < 0) Fail(path, errno);
  bool renamed = false;
  TScopeGuard removeTemp([&] {
    if (!renamed) ::unlink(temp.c_str());
  });
  produce(WriterTo(fd.Value, path));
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
  if (::fchmod(fd.Value, mode) != 0) Fail(path, errno);
  if (::fsync(fd.Value) != 0) Fail(path, errno);
  if (::close(std::exchange(fd.Value, -1)) != 0) Fail(path, errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) Fail(path, errno);
  renamed = true;
  // The rename itself reaches the disk with the folder.
  Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.Value >= 0) ::fsync(dir.Value);
}

}  // namespace kel
