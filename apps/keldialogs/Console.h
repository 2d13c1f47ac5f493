// The program's standard input, output and error without the C++ standard streams. Setting those
// up (any stream made, or <iostream> included anywhere in the program) builds the standard
// library's locale, which maps about half a megabyte more of it into every run: the runner prints
// its lines through C's stdio, and the commands that want a stream get one made
// the first time they ask.
#pragma once
#include <functional>
#include <iosfwd>
#include <string>

namespace kel::app {

// Receives one line at a time, without its line end.
using TLineSink = std::function<void(const std::string& line)>;

// Lines to standard output and standard error, each flushed as it comes.
TLineSink OutLines();
TLineSink ErrLines();
// Lines onto a stream, each ended and flushed.
TLineSink StreamLines(std::ostream& out);

// Streams on standard output and error, made at the first call, written through C's stdio.
std::ostream& StdOut();
std::ostream& StdErr();

// Everything on standard input.
std::string ReadStdIn();

}  // namespace kel::app
