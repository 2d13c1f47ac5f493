// Drives the text engine with edits, undos, redos and searches read from the input, and a plain
// string with the same edits beside it (the undo history kept as whole copies of the string), and
// checks after every step that both hold the same bytes, lines and matches.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/text/TextBuffer.h"

namespace {

// The steps checked in this run, told at the end.
struct TSteps {
  uint64_t Count = 0;
  ~TSteps() { std::fprintf(stderr, "text engine: %llu steps checked\n", static_cast<unsigned long long>(Count)); }
} Steps;

void Check(bool ok) {
  if (!ok) std::abort();
}

struct TReader {
  const uint8_t* Data;
  size_t Size, Pos = 0;
  bool More() const { return Pos < Size; }
  uint8_t Byte() { return Pos < Size ? Data[Pos++] : 0; }
  uint32_t Word() { return uint32_t{Byte()} | uint32_t{Byte()} << 8; }
};

// Bytes that make line breaks of every kind, a two-byte capital and its small letter.
const std::string_view kAlphabet[] = {"a", "B", "\n", "\r", "\r\n", "\xC3\x89", "\xC3\xA9", " ", "_", "ab"};

std::string Bytes(TReader& in) {
  std::string s;
  for (uint8_t n = in.Byte() % 9; n > 0; --n) s += kAlphabet[in.Byte() % std::size(kAlphabet)];
  return s;
}

// What the engine should find: the plain string's matches by the same rules.
bool Word(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || u == '_' || (u >= '0' && u <= '9') || ((u | 0x20) >= 'a' && (u | 0x20) <= 'z');
}
std::string Folded(std::string s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] + 0x20);
    if (s[i] == '\xC3' && i + 1 < s.size() && s[i + 1] == '\x89') s[++i] = '\xA9';
  }
  return s;
}
bool Matches(const std::string& hay, const std::string& what, size_t at, bool whole) {
  if (hay.compare(at, what.size(), what) != 0) return false;
  return !whole || (!(at > 0 && Word(hay[at - 1])) && !(at + what.size() < hay.size() && Word(hay[at + what.size()])));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TReader in{data, size};
  kel::TTextBuffer buffer;
  std::string model = Bytes(in);
  buffer.SetText(model);
  std::vector<std::string> undo, redo;
  // Replacing all of a string by a longer one that holds it doubles the text: it stops growing
  // at a size the plain string still checks quickly.
  while (in.More() && model.size() < (1u << 14)) {
    const uint8_t op = in.Byte() % 8;
    const uint64_t at = in.Word() % (model.size() + 1);
    if (op <= 2) {  // an insert, typed or not
      const bool typed = op == 0;
      const std::string s = Bytes(in);
      if (s.empty()) continue;
      buffer.Replace(at, 0, s, typed ? kel::TTextBuffer::TEditKind::Typing : kel::TTextBuffer::TEditKind::Other);
      // The engine joins typing that goes on where it left off; the model keeps a copy per step,
      // so it asks the engine whether a step was made.
      if (undo.size() + 1 == buffer.UndoSteps()) undo.push_back(model);
      Check(undo.size() == buffer.UndoSteps());
      model.insert(at, s);
      redo.clear();
    } else if (op == 3) {  // an erase or a replace
      const uint64_t n = std::min<uint64_t>(in.Byte() % 12, model.size() - at);
      const std::string s = in.Byte() % 2 ? Bytes(in) : std::string();
      if (n == 0 && s.empty()) continue;
      undo.push_back(model);
      redo.clear();
      buffer.Replace(at, n, s);
      model.replace(at, n, s);
    } else if (op == 4) {
      kel::TTextBuffer::TRange changed;
      Check(buffer.Undo(&changed) == !undo.empty());
      if (!undo.empty()) redo.push_back(model), model = undo.back(), undo.pop_back();
    } else if (op == 5) {
      Check(buffer.Redo() == !redo.empty());
      if (!redo.empty()) undo.push_back(model), model = redo.back(), redo.pop_back();
    } else if (op == 6) {  // a search both ways, then perhaps a replace of all
      const std::string what = Bytes(in);
      const uint8_t flags = in.Byte();
      const kel::TTextBuffer::TSearch how{(flags & 1) != 0, (flags & 2) != 0};
      const std::string hay = how.MatchCase ? model : Folded(model), needle = how.MatchCase ? what : Folded(what);
      uint64_t found = 0;
      size_t expect = std::string::npos;
      for (size_t i = at; !what.empty() && i + what.size() <= hay.size(); ++i)
        if (Matches(hay, needle, i, how.WholeWord)) {
          expect = i;
          break;
        }
      const bool got = buffer.Find(what, at, true, how, found);
      Check(got == (expect != std::string::npos) && (!got || found == expect));
      expect = std::string::npos;
      for (size_t i = 0; !what.empty() && i < at && i + what.size() <= hay.size(); ++i)
        if (Matches(hay, needle, i, how.WholeWord)) expect = i;
      const bool back = buffer.Find(what, at, false, how, found);
      Check(back == (expect != std::string::npos) && (!back || found == expect));
      if (flags & 4) {
        const std::string with = Bytes(in);
        std::string result;
        uint64_t count = 0;
        size_t i = 0;
        for (; !what.empty() && i + what.size() <= hay.size();) {
          if (Matches(hay, needle, i, how.WholeWord)) {
            result += with, i += what.size(), ++count;
          } else {
            result += model[i++];
          }
        }
        result += model.substr(std::min(i, model.size()));
        Check(buffer.ReplaceAll(what, with, how) == count);
        if (count > 0) undo.push_back(model), redo.clear(), model = result;
      }
    } else {
      buffer.CloseStep();
    }
    ++Steps.Count;
    Check(buffer.Size() == model.size());
    Check(buffer.Text() == model);
    Check(buffer.UndoSteps() == undo.size());
    // Lines: the break count, and a line's start and the line of an offset, at random.
    const uint64_t breaks = static_cast<uint64_t>(std::count(model.begin(), model.end(), '\n'));
    Check(buffer.LineCount() == breaks + 1);
    const uint64_t line = at % (breaks + 1);
    size_t start = 0;
    for (uint64_t k = 0; k < line; ++k) start = model.find('\n', start) + 1;
    Check(buffer.LineStart(line) == start);
    const uint64_t offset = at % (model.size() + 1);
    Check(buffer.LineOf(offset) == static_cast<uint64_t>(std::count(model.begin(), model.begin() + offset, '\n')));
  }
  return 0;
}
