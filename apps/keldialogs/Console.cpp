/*
 * Gives the program line sinks and streams over standard output and error, both written through
 * C's stdio so that the two kinds of output keep their order, and reads standard input whole with
 * the raw read call. The two streams and their buffers are function-local statics, made on the
 * first call and shared after it.
 */
#include "apps/keldialogs/Console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <streambuf>

namespace kel::app {

namespace {

// Through C's stdio, as the standard streams are by default, so that output written either way
// keeps its order.
TLineSink FileLines(FILE* file) {
  return [file](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fflush(file);
  };
}

class TFileBuf : public std::streambuf {
 public:
  explicit TFileBuf(FILE* file) : file_(file) {}

 protected:
  // No put area is ever set, so each character written through the stream arrives here; an EOF
  // argument writes nothing and reports success with a non-EOF value.
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    return std::fputc(traits_type::to_char_type(ch), file_) == EOF ? traits_type::eof() : ch;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<size_t>(n), file_));
  }
  int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

 private:
  FILE* file_;
};

}  // namespace

TLineSink OutLines() { return FileLines(stdout); }
TLineSink ErrLines() { return FileLines(stderr); }

TLineSink StreamLines(std::ostream& out) {
  return [&out](const std::string& line) { out << line << std::endl; };
}

std::ostream& StdOut() {
  static TFileBuf buf(stdout);
  static std::ostream out(&buf);
  return out;
}

std::ostream& StdErr() {
  static TFileBuf buf(stderr);
  static std::ostream err(&buf);
  return err;
}

std::string ReadStdIn() {
  std::string all;
  char block[65536];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, block, sizeof block);
    // A read cut short by a signal is retried; end of input (zero) or any other error stops the
    // loop with what was read so far.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(block, static_cast<size_t>(n));
  }
  return all;
}

}  // namespace kel::app
