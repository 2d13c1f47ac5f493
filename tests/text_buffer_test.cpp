// The text engine: byte-exact round trips, edits against a plain string, atomic saving and the
// ways reading and writing fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/base/AtomicSave.h"
#include "host/base/Exceptions.h"
#include "host/objects/Strings.h"
#include "host/text/TextBuffer.h"
#include "tests/temp_files.h"

using namespace kel;
namespace fs = std::filesystem;

namespace {

using kel::test::Read;
using kel::test::TempDir;
using kel::test::Write;

// Runs `fn` as an ordinary user when the tests run as root, whom permissions do not stop.
template <class Fn>
void AsOrdinaryUser(Fn fn) {
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::seteuid(65534), 0);
  }
  try {
    fn();
  } catch (...) {
    if (root) (void)::seteuid(0);
    throw;
  }
  if (root) {
    ASSERT_EQ(::seteuid(0), 0);
  }
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

TEST(TextBuffer, FilesRoundTripByteForByte) {
  TempDir dir;
  std::string many;
  for (int i = 0; i < 1000; ++i) many += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
  const struct {
    const char* Name;
    std::string Bytes;
    uint64_t Lines;  // lines as the editor counts them (line breaks + 1)
  } cases[] = {
      {"lf", "one\ntwo\nthree\n", 4},
      {"crlf", "one\r\ntwo\r\nthree\r\n", 4},
      {"mixed", "one\r\ntwo\nthree\r\nfour", 4},
      {"no final line break", "one\ntwo", 2},
      {"empty", "", 1},
      {"nul bytes", std::string("a\0b\n\0\0\n", 7), 3},
      {"invalid utf-8", "ok \xC3\x28 \xE2\x82 \xFF\xFE\n\xF0\x9F\x98\x80", 2},
      {"latin-1", "caf\xE9 na\xEFve \xA9\n", 2},
      {"lone cr", "one\rtwo\r", 1},
      {"many lines", many, 1001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Write(dir / "in", c.Bytes);
    TTextBuffer b;
    b.LoadFromFile(dir / "in");
    EXPECT_EQ(b.Size(), c.Bytes.size());
    EXPECT_EQ(b.LineCount(), c.Lines);
    EXPECT_EQ(b.Text(), c.Bytes);
    b.SaveToFile(dir / "out");
    EXPECT_EQ(Read(dir / "out"), c.Bytes);
  }
}

TEST(TextBuffer, LinesOfAFileWithCheckpointsAndMixedBreaks) {
  TempDir dir;
  std::string text;
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    lines.push_back(std::string(static_cast<size_t>(i % 7), 'x') + std::to_string(i));
    text += lines.back() + (i % 5 == 0 ? "\r\n" : "\n");
  }
  Write(dir / "f", text);
  TTextBuffer b;
  b.LoadFromFile(dir / "f");
  ASSERT_EQ(b.LineCount(), 301u);
  uint64_t offset = 0;
  for (uint64_t i = 0; i < 300; ++i) {
    ASSERT_EQ(b.LineStart(i), offset) << "line " << i;
    ASSERT_EQ(b.Line(i), lines[i]) << "line " << i;
    ASSERT_EQ(b.LineOf(offset), i);
    offset += lines[i].size() + (i % 5 == 0 ? 2 : 1);
  }
  EXPECT_EQ(b.Line(300), "");
  EXPECT_EQ(b.LineBreak(), "\r\n");  // the first break decides what Enter types
}

TEST(TextBuffer, EditsAgreeWithAPlainString) {
  TempDir dir;
  std::string model;
  for (int i = 0; i < 500; ++i) model += "row " + std::to_string(i) + "\n";
  Write(dir / "f", model);
  TTextBuffer b;
  b.LoadFromFile(dir / "f");
  std::mt19937 rng(12345);
  const std::string alphabet = "ab\n\r\xC3\xA9";
  for (int step = 0; step < 600; ++step) {
    const uint64_t at = rng() % (model.size() + 1);
    if (rng() % 3 == 0 && !model.empty()) {
      const uint64_t n = std::min<uint64_t>(rng() % 40, model.size() - at);
      model.erase(at, n);
      b.Erase(at, n);
    } else {
      std::string ins;
      for (uint32_t k = rng() % 6; k > 0; --k) ins += alphabet[rng() % alphabet.size()];
      model.insert(at, ins);
      b.Insert(at, ins);
    }
    ASSERT_EQ(b.Size(), model.size()) << "step " << step;
  }
  ASSERT_EQ(b.Text(), model);
  uint64_t line = 0, start = 0;
  for (uint64_t i = 0; i <= model.size(); ++i) {
    ASSERT_EQ(b.LineOf(i), line) << "offset " << i;
    if (i == model.size() || model[i] == '\n') {
      ASSERT_EQ(b.LineStart(line), start);
      ++line, start = i + 1;
    }
  }
  EXPECT_EQ(b.LineCount(), line);
  b.SaveToFile(dir / "out");
  EXPECT_EQ(Read(dir / "out"), model);
}

// Typed and pasted text is indexed as a file's is: reading a large paste line by line (printing
// it, painting it far down) takes steps per line, not per line before it.
TEST(TextBuffer, APastedTextIsReadLineByLineWithoutRescanning) {
  std::string text;
  for (int i = 0; i < 80000; ++i) text += "pasted line " + std::to_string(i) + (i % 9 ? "\n" : "\r\n");
  TTextBuffer b;
  b.Insert(0, "head\n");
  b.Insert(b.Size(), text);  // one piece after the typed one
  b.Insert(2, "x");          // and a split one before it
  const std::string model = "hexad\n" + text;
  ASSERT_EQ(b.Text(), model);
  const auto started = std::chrono::steady_clock::now();
  uint64_t start = 0;
  for (uint64_t line = 0; line + 1 < b.LineCount(); ++line) {
    const uint64_t end = model.find('\n', start);
    ASSERT_EQ(b.LineStart(line), start) << "line " << line;
    ASSERT_EQ(b.LineOf(end), line);
    ASSERT_EQ(b.Line(line), model.substr(start, end - start - (model[end - 1] == '\r' ? 1 : 0)));
    start = end + 1;
  }
  // Rescanning from the start of the paste for every line takes minutes here; the index, well
  // under a second.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(TextBuffer, TypingAtTheEndMakesOnePiece) {
  TTextBuffer b;
  b.SetText("start\n");
  for (char c : std::string("typed")) b.Insert(b.Size(), std::string(1, c));
  EXPECT_EQ(b.Text(), "start\ntyped");
  EXPECT_EQ(b.PieceCount(), 1u);
}

// Bytes that others hold too (a record's field) are read where they are and never written: edits,
// undo, loading and saving leave them as they were.
TEST(TextBuffer, SharedBytesAreTheOriginalTextAndStayUnchanged) {
  const std::string bytes = std::string("one\r\ntwo\0three\r", 15) + std::string(200000, 'x') + "\nend";
  auto shared = std::make_shared<const std::string>(bytes);
  TTextBuffer b;
  b.AdoptText(shared);
  EXPECT_EQ(b.Text(), bytes);
  EXPECT_EQ(b.LineCount(), 3u);
  EXPECT_EQ(b.Line(2), "end");
  EXPECT_EQ(b.Line(1).substr(0, 10), std::string("two\0three\r", 10));
  b.Insert(3, "!");
  b.Erase(0, 2);
  b.Replace(b.Size() - 3, 3, "END");
  const std::string edited = "e!" + bytes.substr(3, bytes.size() - 6) + "END";
  EXPECT_EQ(b.Text(), edited);
  EXPECT_EQ(*shared, bytes);
  TempDir dir;
  b.SaveToFile(dir / "saved");
  EXPECT_EQ(Read(dir / "saved"), edited);
  while (b.Undo()) {
  }
  EXPECT_EQ(b.Text(), bytes);
  b.LoadFromFile(dir / "saved");
  EXPECT_EQ(b.Text(), edited);
  EXPECT_EQ(shared.use_count(), 1) << "the buffer let go of the shared bytes";
  b.AdoptText(std::shared_ptr<const std::string>());
  EXPECT_EQ(b.Size(), 0u);
}

TEST(TextBuffer, AHundredMegabyteFileIsMappedNotCopied) {
  TempDir dir;
  {
    std::ofstream out(dir / "big", std::ios::binary);
    const std::string line = std::string(99, 'q') + "\n";
    for (int i = 0; i < 1000000; ++i) out << line;
  }
  const long before = ResidentKiB();
  TTextBuffer b;
  b.LoadFromFile(dir / "big");
  const long grown = ResidentKiB() - before;
  EXPECT_LT(grown, 20 * 1024) << "KiB resident after loading 100 MB";
  EXPECT_EQ(b.LineCount(), 1000001u);
  EXPECT_EQ(b.Line(765432), std::string(99, 'q'));
  b.Insert(b.Size(), "end");
  b.SaveToFile(dir / "copy");
  EXPECT_EQ(fs::file_size(dir / "copy"), 100000003u);
  b.Erase(b.Size() - 3, 3);
  b.SaveToFile(dir / "copy");
  EXPECT_EQ(Read(dir / "copy"), Read(dir / "big"));
}

TEST(TextBuffer, SavingKeepsPermissionsAndReplacesAtomically) {
  TempDir dir;
  Write(dir / "f", "old\n");
  ::chmod((dir / "f").c_str(), 0640);
  TTextBuffer b;
  b.SetText("new\n");
  b.SaveToFile(dir / "f");
  EXPECT_EQ(Read(dir / "f"), "new\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 1);
}

TEST(TextBuffer, AFileWithTheLongestNameSaves) {
  TempDir dir;
  const std::string name(255, 'n');  // the longest name a folder takes
  Write(dir / name, "old\n");
  TTextBuffer b;
  b.SetText("new\n");
  b.SaveToFile(dir / name);
  EXPECT_EQ(Read(dir / name), "new\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 1);
}

TEST(TextBuffer, SavingALoadedFileOverItself) {
  TempDir dir;
  Write(dir / "f", "first\nsecond\n");
  TTextBuffer b;
  b.LoadFromFile(dir / "f");
  b.Insert(6, "inserted\n");
  b.SaveToFile(dir / "f");  // the mapping still reads the old file while the new one is written
  EXPECT_EQ(Read(dir / "f"), "first\ninserted\nsecond\n");
  EXPECT_EQ(b.Text(), "first\ninserted\nsecond\n");
}

// Every saver of the library goes through the one atomic save: the text viewer's buffer, string
// lists and the designer's form text.
TEST(TextBuffer, ASaveThatFailsHalfWayLeavesTheOriginal) {
  TempDir dir;
  const std::string big(1 << 20, 'z');
  const struct {
    const char* Name;
    std::function<void(const std::string&)> Save;
  } savers[] = {
      {"text buffer",
       [&](const std::string& path) {
         TTextBuffer b;
         b.SetText(big);
         b.SaveToFile(path);
       }},
      {"string list",
       [&](const std::string& path) {
         TStringList list;
         list.SetText(big);
         list.SaveToFile(path);
       }},
      {"bytes", [&](const std::string& path) { SaveFileAtomically(path, big); }},
  };
  for (const auto& saver : savers) {
    SCOPED_TRACE(saver.Name);
    Write(dir / "f", "precious\n");
    // The disk "fills" after 4 KiB: the write fails part-way.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(saver.Save(dir / "f"), EInOutError);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(Read(dir / "f"), "precious\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 1);
  }
}

// A link stays a link and the file it names is written, also when that file does not exist yet
// (a dangling link) or is reached through several links, relative or absolute.
TEST(TextBuffer, SavingThroughALinkWritesItsTarget) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Links;  // link -> what it names
    std::string Target;                                      // the file that ends up written
    bool Exists;
  } cases[] = {
      {"to a file", {{"link", "file"}}, "file", true},
      {"dangling", {{"link", "missing"}}, "missing", false},
      {"dangling, into a folder", {{"link", "sub/missing"}}, "sub/missing", false},
      {"relative to the link's folder", {{"sub/link", "../file"}}, "file", true},
      {"absolute", {{"link", dir / "sub/abs"}}, "sub/abs", false},
      {"a chain", {{"link", "sub/next"}, {"sub/next", "last"}}, "sub/last", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& [link, to] : c.Links) fs::create_symlink(to, dir / link);
    if (c.Exists) Write(dir / c.Target, "old\n");
    TTextBuffer b;
    b.SetText("through the link\n");
    b.SaveToFile(dir / c.Links.front().first);
    for (const auto& [link, to] : c.Links) EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_EQ(Read(dir / c.Target), "through the link\n");
    EXPECT_EQ(Read(dir / c.Links.front().first), "through the link\n");
    for (const auto& [link, to] : c.Links) fs::remove(dir / link);
    fs::remove(dir / c.Target);
  }
  fs::create_symlink("loop", dir / "loop");
  TTextBuffer b;
  EXPECT_THROW(b.SaveToFile(dir / "loop"), EInOutError);
  EXPECT_TRUE(fs::is_symlink(dir / "loop"));
}

// Another program writes the loaded file in place while the text is open: the mapping shows its
// new bytes, or none where the file was cut short, so reading goes on without faulting and
// saving must not pass them off as the text that was loaded.
TEST(TextBuffer, AFileRewrittenBehindTheTextIsNotSavedInPlaceOfIt) {
  TempDir dir;
  const std::string original = "alpha\nbeta\ngamma\n";
  const struct {
    const char* Name;
    std::string Rewritten;  // the file's bytes after the other program; empty: cut to nothing
    bool Saves;
  } cases[] = {
      {"the same size, other bytes", "ALPHA\nBETA\nGAMMA\n", false},
      {"shorter", "al", false},
      {"cut to nothing", "", false},
      {"only grown at the end", original + "delta\n", true},
      {"touched, the same bytes", original, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Write(dir / "f", original);
    // A time of change long past, so that the rewrite below is seen whatever the clock's grain.
    fs::last_write_time(dir / "f", fs::file_time_type::clock::now() - std::chrono::hours(1));
    TTextBuffer b;
    b.LoadFromFile(dir / "f");
    Write(dir / "f", c.Rewritten);
    // Bytes cut from the file read as zeros rather than bring the editor down.
    EXPECT_EQ(b.Text().size(), original.size());
    b.Insert(6, "inserted\n");
    fs::remove(dir / "out");
    if (c.Saves) {
      b.SaveToFile(dir / "out");
      EXPECT_EQ(Read(dir / "out"), "alpha\ninserted\nbeta\ngamma\n");
    } else {
      EXPECT_THROW(b.SaveToFile(dir / "out"), EInOutError);
      EXPECT_FALSE(fs::exists(dir / "out"));
      EXPECT_THROW(b.SaveToFile(dir / "f"), EInOutError);
      EXPECT_EQ(Read(dir / "f"), c.Rewritten) << "the other program's file is left alone";
    }
  }
}

// Bytes read as zeros while the file was cut short stay suspect when the file gets its old bytes
// back, whatever other files are opened meanwhile.
TEST(TextBuffer, ATextThatReadZerosFromACutFileIsNeverSaved) {
  TempDir dir;
  const std::string original(3 * 4096, 'o');
  Write(dir / "f", original);
  Write(dir / "other", "other\n");
  TTextBuffer b;
  b.LoadFromFile(dir / "f");
  Write(dir / "f", "");
  EXPECT_EQ(b.Text(), std::string(original.size(), '\0'));
  TTextBuffer other;
  other.LoadFromFile(dir / "other");
  Write(dir / "f", original);
  EXPECT_THROW(b.SaveToFile(dir / "out"), EInOutError);
  EXPECT_FALSE(fs::exists(dir / "out"));
  other.SaveToFile(dir / "other");
}

TEST(TextBuffer, FailuresToReadAndWriteAreErrors) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  Write(dir / "secret", "hidden\n");
  ::chmod((dir / "secret").c_str(), 0000);
  Write(dir / "kept", "kept\n");
  ::chmod(dir.Path.c_str(), 0755);

  TTextBuffer b;
  b.SetText("unchanged");
  EXPECT_THROW(b.LoadFromFile(dir / "folder"), EInOutError);
  EXPECT_THROW(b.LoadFromFile(dir / "missing"), EInOutError);
  // Reading the process's own memory from address 0 is an input/output error.
  EXPECT_THROW(b.LoadFromFile("/proc/self/mem"), EInOutError);
  // Devices are refused at once: /dev/zero never ends, a terminal waits for typing.
  EXPECT_THROW(b.LoadFromFile("/dev/zero"), EInOutError);
  AsOrdinaryUser([&] { EXPECT_THROW(b.LoadFromFile(dir / "secret"), EInOutError); });
  EXPECT_EQ(b.Text(), "unchanged");  // a failed load changes nothing

  EXPECT_THROW(b.SaveToFile(dir / "folder"), EInOutError);
  EXPECT_THROW(b.SaveToFile(dir / "no/such/folder/f"), EInOutError);
  AsOrdinaryUser([&] { EXPECT_THROW(b.SaveToFile(dir / "kept"), EInOutError); });
  EXPECT_EQ(Read(dir / "kept"), "kept\n");
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

// Saving renames a new file over the old one, which the folder's permission alone allows: a file
// the user may not write must still be refused, not replaced.
TEST(TextBuffer, AFileTheUserMayNotWriteIsNotReplaced) {
  TempDir dir;
  ::chmod(dir.Path.c_str(), 0777);
  Write(dir / "read-only", "read-only\n");
  ::chmod((dir / "read-only").c_str(), 0444);
  Write(dir / "theirs", "theirs\n");
  ::chmod((dir / "theirs").c_str(), 0644);
  // Run as root, the tests save as an ordinary user: the read-only file is that user's own, and
  // "theirs" belongs to root.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir / "read-only").c_str(), 65534, 65534), 0);
  }
  TTextBuffer b;
  b.SetText("replaced\n");
  AsOrdinaryUser([&] {
    EXPECT_THROW(b.SaveToFile(dir / "read-only"), EInOutError);
    if (root) {
      EXPECT_THROW(b.SaveToFile(dir / "theirs"), EInOutError);
    }
    b.SaveToFile(dir / "new");  // a new file in the same folder is fine
  });
  EXPECT_EQ(Read(dir / "read-only"), "read-only\n");
  EXPECT_EQ(Read(dir / "theirs"), "theirs\n");
  EXPECT_EQ(Read(dir / "new"), "replaced\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 3);
}

// A pipe or a device named as the file to save takes the bytes; it is never replaced by a plain
// file (which, for root saving to a device, would put a file where the device was).
TEST(TextBuffer, SavingToAPipeWritesIntoItAndKeepsIt) {
  TempDir dir;
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TTextBuffer b;
  b.SetText("through the pipe\n");
  EXPECT_THROW(b.SaveToFile(fifo), EInOutError) << "nobody reads it";
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  b.SaveToFile(fifo);
  char got[64] = {};
  const ssize_t n = ::read(reader, got, sizeof got);
  ::close(reader);
  EXPECT_EQ(std::string(got, n > 0 ? static_cast<size_t>(n) : 0), "through the pipe\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 1);
}

// Opening a named pipe waits for a writer: one that nobody writes to is refused at once instead
// of holding the window for ever; one with a writer is read to its end, as the kernel's files are.
TEST(TextBuffer, APipeIsReadOnlyWhileSomeoneWritesAndASocketIsRefused) {
  TempDir dir;
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  TTextBuffer b;
  b.SetText("unchanged");
  try {
    b.LoadFromFile(fifo);
    ADD_FAILURE() << "read a pipe without a writer";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("named pipe (FIFO) that nobody writes to"), std::string::npos) << e.what();
  }
  EXPECT_EQ(b.Text(), "unchanged");

  // A writer that has not written yet: the text comes when it does, and ends when it closes. (A
  // reader of our own lets the writer open without waiting.)
  const int keep = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(keep, 0);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  std::thread later([writer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::write(writer, "from the pipe\n", 14), 14);
    ::close(writer);
  });
  b.LoadFromFile(fifo);
  later.join();
  ::close(keep);
  EXPECT_EQ(b.Text(), "from the pipe\n");

  const std::string socketPath = dir / "socket";
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), addr.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  try {
    b.LoadFromFile(socketPath);
    ADD_FAILURE() << "read a socket";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("it is a socket, not a file"), std::string::npos) << e.what();
  }
  ::close(sock);
}

TEST(TextBuffer, Utf8CharacterLengths) {
  const struct {
    std::string Bytes;
    size_t Length;
  } cases[] = {{"a", 1},     {"\xC3\xA9", 2},     {"\xE2\x82\xAC", 3}, {"\xF0\x9F\x98\x80", 4},
               {"\xC3(", 1}, {"\xE0\x80\x80", 1}, {"\xED\xA0\x80", 1}, {"\xF4\x90\x80\x80", 1},
               {"\xFF", 1},  {"\xC0\xAF", 1},     {"\xE2\x82", 1},     {std::string(1, '\0'), 1}};
  for (const auto& c : cases) EXPECT_EQ(Utf8CharLength(c.Bytes, 0), c.Length) << c.Bytes;
}

// Undo and redo: which edits make a step, and that every step comes back byte for byte.
TEST(TextBuffer, UndoStepsAndTypingRuns) {
  using K = TTextBuffer::TEditKind;
  struct Edit {
    uint64_t At, Erase;
    std::string Bytes;
    K Kind;
    bool CloseBefore;
  };
  const struct {
    const char* Name;
    std::vector<Edit> Edits;
    size_t Steps;
  } cases[] = {
      {"a run of typing is one step",
       {{5, 0, "a", K::Typing, false}, {6, 0, "b", K::Typing, false}, {7, 0, "\r\n", K::Typing, false}},
       1},
      {"typing elsewhere starts a step", {{5, 0, "a", K::Typing, false}, {0, 0, "b", K::Typing, false}}, 2},
      {"a closed run starts a step", {{5, 0, "a", K::Typing, false}, {6, 0, "b", K::Typing, true}}, 2},
      {"typing over a selection, then on", {{1, 3, "x", K::Typing, false}, {2, 0, "y", K::Typing, false}}, 1},
      {"each delete and paste is a step",
       {{1, 1, "", K::Other, false}, {1, 1, "", K::Other, false}, {0, 0, "pp", K::Other, false}},
       3},
      {"a paste ends a run",
       {{5, 0, "a", K::Typing, false}, {6, 0, "pp", K::Other, false}, {8, 0, "b", K::Typing, false}},
       3},
  };
  for (const auto& c : cases) {
    TTextBuffer b;
    const std::string original = "one\r\ntwo\nthree\r\n";
    b.SetText(original);
    EXPECT_FALSE(b.CanUndo()) << c.Name;
    std::vector<std::string> states{original};
    for (const Edit& e : c.Edits) {
      if (e.CloseBefore) b.CloseStep();
      b.Replace(e.At, e.Erase, e.Bytes, e.Kind);
      states.push_back(b.Text());
    }
    EXPECT_EQ(b.UndoSteps(), c.Steps) << c.Name;
    const std::string last = b.Text();
    while (b.Undo()) {
    }
    EXPECT_EQ(b.Text(), original) << c.Name;
    EXPECT_EQ(b.LineCount(), 4u) << c.Name;
    EXPECT_EQ(b.LineEnd(0), 3u) << c.Name;  // the "\r\n" is still whole
    while (b.Redo()) {
    }
    EXPECT_EQ(b.Text(), last) << c.Name;
    EXPECT_FALSE(b.CanRedo()) << c.Name;
  }
}

TEST(TextBuffer, UndoTellsWhatChangedAndANewEditDropsTheRedo) {
  TTextBuffer b;
  b.SetText("hello world");
  b.Replace(6, 5, "there");
  TTextBuffer::TRange changed;
  ASSERT_TRUE(b.Undo(&changed));
  EXPECT_EQ(changed.At, 6u);
  EXPECT_EQ(changed.Length, 5u);  // "world" is back there
  ASSERT_TRUE(b.Redo(&changed));
  EXPECT_EQ(b.Text(), "hello there");
  ASSERT_TRUE(b.Undo());
  b.Insert(0, ">");
  EXPECT_FALSE(b.CanRedo());
  EXPECT_FALSE(b.Redo());
  EXPECT_EQ(b.Text(), ">hello world");
}

// Opening a file and a new text start a new history: nothing of the old text comes back.
TEST(TextBuffer, OpenAndNewStartANewHistory) {
  TempDir dir;
  Write(dir / "f", "file\r\ntext\r\n");
  TTextBuffer b;
  b.SetText("typed");
  b.Insert(5, "!");
  b.LoadFromFile(dir / "f");
  EXPECT_FALSE(b.CanUndo());
  b.Erase(0, 6);
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.Text(), "file\r\ntext\r\n");
  b.Erase(0, 6);
  b.Clear();
  EXPECT_FALSE(b.CanUndo());
  EXPECT_FALSE(b.CanRedo());
  b.Erase(0, 1);
  b.SetText("new");
  EXPECT_FALSE(b.Undo());
  EXPECT_EQ(b.Text(), "new");
}

// Matches that straddle pieces and line breaks, in either case, whole words or not, both ways.
TEST(TextBuffer, FindAcrossPiecesAndLineBreaks) {
  TempDir dir;
  Write(dir / "f", "first Line\r\nsecond \xC3\x89t\xC3\xA9 line\nthird_line line\n");
  TTextBuffer b;
  b.LoadFromFile(dir / "f");
  b.Insert(8, "NE");  // "first LiNEne": a piece of typed text inside the file's
  b.Erase(10, 2);     // "first LiNE\r\n" again, over three pieces
  ASSERT_EQ(b.Text(), "first LiNE\r\nsecond \xC3\x89t\xC3\xA9 line\nthird_line line\n");
  const struct {
    const char* What;
    uint64_t From;
    bool Forward, MatchCase, WholeWord;
    int64_t At;  // -1: none
  } cases[] = {
      {"line", 0, true, true, false, 25},
      {"line", 0, true, false, false, 6},         // "LiNE" across the typed piece
      {"LINE\r\nSEC", 0, true, false, false, 6},  // across pieces and the line break
      {"ne\nth", 0, true, true, false, 27},
      {"\xC3\xA9t\xC3\xA9", 0, true, false, false, 19},  // "Été" folds to "été"
      {"\xC3\xA9t\xC3\xA9", 0, true, true, false, -1},
      {"line", 26, true, false, true, 41},  // "third_line" is no whole "line"
      {"line", 41, false, false, true, 25},
      {"line", 25, false, false, false, 6},
      {"line", 6, false, false, false, -1},
      {"first", 1, true, true, false, -1},
  };
  for (const auto& c : cases) {
    uint64_t at = 0;
    const bool found = b.Find(c.What, c.From, c.Forward, {c.MatchCase, c.WholeWord}, at);
    EXPECT_EQ(found ? static_cast<int64_t>(at) : -1, c.At) << c.What << " from " << c.From;
  }
}

// Replacing all is one step however many matches, and its undo gives back the file's bytes.
TEST(TextBuffer, ReplaceAllIsOneStep) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "a Cat, the cat\r\n";
  Write(dir / "f", text);
  TTextBuffer b;
  b.LoadFromFile(dir / "f");
  b.Insert(2, "x");
  EXPECT_EQ(b.ReplaceAll("cat", "dog\n", {false, true}), 9999u);  // "xCat" is no whole word
  EXPECT_EQ(b.UndoSteps(), 2u);
  EXPECT_EQ(b.LineCount(), 5001u + 9999u);
  std::string expected = "a xCat, the dog\n\r\n";
  for (int i = 1; i < 5000; ++i) expected += "a dog\n, the dog\n\r\n";
  ASSERT_TRUE(b.Text() == expected);
  ASSERT_TRUE(b.Undo());
  EXPECT_EQ(b.Text().substr(0, 20), "a xCat, the cat\r\na C");
  ASSERT_TRUE(b.Undo());
  EXPECT_TRUE(b.Text() == text);
  ASSERT_TRUE(b.Redo());
  ASSERT_TRUE(b.Redo());
  EXPECT_TRUE(b.Text() == expected);
  EXPECT_EQ(b.ReplaceAll("absent", "", {}), 0u);
  EXPECT_EQ(b.UndoSteps(), 2u);
}
