/*
 * Holds an editable text as pieces that point into one of two byte sources: the original bytes (a
 * mapped file or a shared string) and an append-only string of added bytes. The pieces sit in a
 * randomly balanced binary tree stored in the FNodes vector, where each node caches its subtree's
 * byte length, line-break count and node count, so finding an offset or a line walks a single path
 * from the root. An edit splits the tree at its bounds, frees the middle and merges new pieces in,
 * and each undo step records the pieces it took out and put in instead of the bytes. Search reads
 * the text in growing windows, in place when one piece holds them, and ReplaceAll turns every
 * match into one rebuild of the tree. Loading fills a separate buffer and swaps it in only after
 * every read has succeeded.
 */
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

// 1,048,576 bytes: the read size for pipes and streams, and eight times it is the slice written
// per call when saving.
constexpr size_t kBlock = 1 << 20;

// Builds the message as what, the quoted path, then the system's text for `error`, and throws it.
[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw EInOutError(what + " \"" + path + "\": " + std::strerror(error));
}

// Closes a descriptor on every way out.
struct Fd {
  // -1 means no descriptor, so a failed open is never closed.
  int Value = -1;
  ~Fd() {
    if (Value >= 0) ::close(Value);
  }
};

}  // namespace

TTextBuffer::TTextBuffer() = default;
TTextBuffer::~TTextBuffer() = default;

// The original source is the mapped file when there is one, else the shared string; with neither
// there are no original bytes and the result is null.
const char* TTextBuffer::SourceData(TSource s) const {
  if (s == Added) return FAdded.data();
  return FFile ? FFile->Data() : FShared ? FShared->data() : nullptr;
}

// Index(s).Before(data, x) counts the breaks in the source before x, so the difference of two such
// counts is the breaks inside [start, start + length).
uint64_t TTextBuffer::CountBreaks(TSource s, uint64_t start, uint64_t length) const {
  const TLineIndex& index = Index(s);
  const char* data = SourceData(s);
  return index.Before(data, start + length) - index.Before(data, start);
}

// The index is told the offset the new bytes start at (the old size), after the append, so its
// data pointer reaches them.
void TTextBuffer::AppendAdded(std::string_view bytes) {
  const uint64_t size = FAdded.size();
  FAdded.append(bytes);
  FAddedIndex.Append(FAdded.data(), size, bytes.size());
}

// Node 0 is the empty sentinel that every leaf's child links point to; its sums must stay zero for
// Pull and lookups to work, so the node vector is reset to just that one.
void TTextBuffer::ClearText() {
  FFile.reset();
  FShared.reset();
  FOriginalIndex.Clear();
  FAddedIndex.Clear();
  FAdded.clear();
  // Dropped nodes are not put on the free list; the vector itself shrinks back to the sentinel.
  FNodes.assign(1, Node{});
  FFreeNodes.clear();
  FRoot = 0;
  FSize = FBreaks = 0;
  ClearHistory();
}

void TTextBuffer::Clear() { ClearText(); }

// Copies the bytes into the added string and covers them with one piece, so the text is a single
// Added piece and the history starts empty.
void TTextBuffer::SetText(std::string_view bytes) {
  ClearText();
  if (bytes.empty()) return;
  AppendAdded(bytes);
  // The added index holds only these bytes here, so its total break count is this piece's.
  const Piece p{0, bytes.size(), FAddedIndex.Breaks(), Added};
  SetRoot(Build(&p, 1));
}

void TTextBuffer::AdoptText(std::string&& bytes) {
  ClearText();
  if (bytes.empty()) return;
  FAdded = std::move(bytes);
  FAddedIndex.Append(FAdded.data(), 0, FAdded.size());
  const Piece p{0, FAdded.size(), FAddedIndex.Breaks(), Added};
  SetRoot(Build(&p, 1));
}

// Unlike the other setters, the bytes become the Original source: the original index is counted,
// then finished, before its break total is read.
void TTextBuffer::AdoptText(std::shared_ptr<const std::string> bytes) {
  ClearText();
  if (!bytes || bytes->empty()) return;
  FShared = std::move(bytes);
  FOriginalIndex.Count(FShared->data(), 0, FShared->size());
  FOriginalIndex.Finish(FShared->size());
  const Piece whole{0, FShared->size(), FOriginalIndex.Breaks(), Original};
  SetRoot(Build(&whole, 1));
}

void TTextBuffer::ClearHistory() {
  FUndo.clear();
  FRedo.clear();
  FTypingOpen = false;
}

// The tree ---------------------------------------------------------------------------------------

uint32_t TTextBuffer::NewNode(const Piece& p) {
  uint32_t t;
  // Slots freed by Free are reused first, so indices stay small after many edits.
  if (!FFreeNodes.empty()) {
    t = FFreeNodes.back();
    FFreeNodes.pop_back();
  } else {
    t = static_cast<uint32_t>(FNodes.size());
    FNodes.emplace_back();
  }
  // A new node is a leaf: its sums equal its own length and breaks, no children, a count of 1.
  FNodes[t] = Node{p.Start, p.Length, p.Breaks, p.Length, p.Breaks, 0, 0, 1, p.Source};
  return t;
}

void TTextBuffer::Pull(uint32_t t) {
  Node& n = FNodes[t];
  const Node& l = FNodes[n.Left];
  const Node& r = FNodes[n.Right];
  // Recomputes the cached sums from the children; a child link of 0 adds nothing because the
  // sentinel's sums are zero.
  n.SumLength = l.SumLength + n.Length + r.SumLength;
  n.SumBreaks = l.SumBreaks + n.Breaks + r.SumBreaks;
  n.Count = l.Count + 1 + r.Count;
}

// Joins two trees, all of `a` before `b`. The root is drawn at random in proportion to the
// sizes, which keeps the tree balanced whatever the order of edits.
uint32_t TTextBuffer::Merge(uint32_t a, uint32_t b) {
  if (!a) return b;
  if (!b) return a;
  // A xorshift step on the shared generator state; each merge of two non-empty trees advances it
  // once.
  FRandom ^= FRandom << 13, FRandom ^= FRandom >> 7, FRandom ^= FRandom << 17;
  // Root `a` wins with chance Count(a) / (Count(a) + Count(b)): with 3 nodes on the left and 1 on
  // the right, `a` stays root three times in four.
  if (FRandom % (uint64_t{FNodes[a].Count} + FNodes[b].Count) < FNodes[a].Count) {
    FNodes[a].Right = Merge(FNodes[a].Right, b);
    Pull(a);
    return a;
  }
  FNodes[b].Left = Merge(a, FNodes[b].Left);
  Pull(b);
  return b;
}

// Cuts a tree into the text before `offset` and the text from there, a piece cut in two if the
// offset falls inside it.
std::pair<uint32_t, uint32_t> TTextBuffer::Split(uint32_t t, uint64_t offset) {
  if (!t) return {0, 0};
  const uint64_t left = FNodes[FNodes[t].Left].SumLength;
  // An offset exactly at a node's start sends the whole node to the right-hand tree, so no empty
  // piece is ever made.
  if (offset <= left) {
    const auto [a, b] = Split(FNodes[t].Left, offset);
    FNodes[t].Left = b;
    Pull(t);
    return {a, t};
  }
  // Likewise an offset at a node's end keeps it whole on the left.
  if (offset >= left + FNodes[t].Length) {
    const auto [a, b] = Split(FNodes[t].Right, offset - left - FNodes[t].Length);
    FNodes[t].Right = a;
    Pull(t);
    return {t, b};
  }
  // The offset falls strictly inside this piece: e.g. Length 10, inside 4 leaves a 4-byte piece
  // here and a new 6-byte piece starting at Start + 4.
  const uint64_t inside = offset - left;
  const Node n = FNodes[t];
  // The line breaks are divided by counting those in the first part; the rest get the remainder.
  const uint64_t breaks = CountBreaks(n.Source, n.Start, inside);
  const uint32_t rest = NewNode(Piece{n.Start + inside, n.Length - inside, n.Breaks - breaks, n.Source});
  FNodes[t].Length = inside;
  FNodes[t].Breaks = breaks;
  const uint32_t right = FNodes[t].Right;
  FNodes[t].Right = 0;
  Pull(t);
  // The cut-off part becomes the leftmost node of the right-hand tree, before the old right
  // subtree.
  return {t, Merge(rest, right)};
}

uint32_t TTextBuffer::Build(const Piece* pieces, size_t count) {
  if (count == 0) return 0;
  // Taking the middle piece as root gives a tree of depth about log2(count) whatever the order
  // was; Merge keeps it balanced from then on.
  const size_t mid = count / 2;
  const uint32_t t = NewNode(pieces[mid]);
  const uint32_t left = Build(pieces, mid);
  const uint32_t right = Build(pieces + mid + 1, count - mid - 1);
  FNodes[t].Left = left;
  FNodes[t].Right = right;
  Pull(t);
  return t;
}

void TTextBuffer::Collect(uint32_t t, std::vector<Piece>& out) const {
  // In-order walk: recursion on the left child, a loop on the right, appending pieces in text
  // order.
  while (t) {
    const Node& n = FNodes[t];
    Collect(n.Left, out);
    out.push_back(Piece{n.Start, n.Length, n.Breaks, n.Source});
    t = n.Right;
  }
}

void TTextBuffer::Free(uint32_t t) {
  while (t) {
    Free(FNodes[t].Left);
    // Only the index is recorded; the node's contents stay until NewNode overwrites the slot.
    FFreeNodes.push_back(t);
    t = FNodes[t].Right;
  }
}

// The cached totals are refreshed from the root's sums; a root of 0 gives 0 and 0 from the
// sentinel.
void TTextBuffer::SetRoot(uint32_t t) {
  FRoot = t;
  FSize = FNodes[t].SumLength;
  FBreaks = FNodes[t].SumBreaks;
}

size_t TTextBuffer::PieceCount() const { return FNodes[FRoot].Count; }

// Descends by subtracting skipped lengths; an offset at or past the end finds no node and returns
// null.
const TTextBuffer::Node* TTextBuffer::Locate(uint64_t offset, uint64_t& inside) const {
  uint32_t t = FRoot;
  while (t) {
    const Node& n = FNodes[t];
    const uint64_t left = FNodes[n.Left].SumLength;
    if (offset < left) {
      t = n.Left;
    } else if (offset < left + n.Length) {
      inside = offset - left;
      return &n;
    } else {
      offset -= left + n.Length;
      t = n.Right;
    }
  }
  return nullptr;
}

template <class Take>
void TTextBuffer::Visit(uint32_t t, uint64_t base, uint64_t from, uint64_t to, Take& take) const {
  while (t) {
    const Node& n = FNodes[t];
    // Stops as soon as the subtree at `base` lies wholly outside [from, to).
    if (from >= base + n.SumLength || to <= base) return;
    const uint64_t start = base + FNodes[n.Left].SumLength;
    if (from < start) Visit(n.Left, base, from, to, take);
    const uint64_t a = std::max(from, start), b = std::min(to, start + n.Length);
    // Clips the piece to the range; `take` gets offsets relative to the piece's own start.
    if (a < b) take(n, a - start, b - a);
    base = start + n.Length;
    t = n.Right;
  }
}

// Reading --------------------------------------------------------------------------------------

uint64_t TTextBuffer::LineStart(uint64_t line) const {
  if (line == 0) return 0;
  if (line > FBreaks) return FSize;
  uint32_t t = FRoot;
  uint64_t pos = 0;
  while (t) {
    const Node& n = FNodes[t];
    const Node& l = FNodes[n.Left];
    // Goes left while the left subtree holds at least `line` breaks, since the line starts after
    // its line-th break.
    if (l.SumBreaks >= line) {
      t = n.Left;
      continue;
    }
    line -= l.SumBreaks;
    pos += l.SumLength;
    if (n.Breaks >= line) {
      const TLineIndex& index = Index(n.Source);
      const char* data = SourceData(n.Source);
      // The piece holds the sought break: its index across the whole source is the breaks before
      // Start plus line - 1, and the line begins one byte after that break, turned into a text
      // offset by subtracting Start and adding pos.
      return pos + index.Nth(data, index.Before(data, n.Start) + line - 1) - n.Start + 1;
    }
    line -= n.Breaks;
    pos += n.Length;
    t = n.Right;
  }
  return FSize;
}

uint64_t TTextBuffer::LineEnd(uint64_t line) const {
  if (line >= FBreaks) return FSize;
  const uint64_t start = LineStart(line), brk = LineStart(line + 1) - 1;
  return brk > start && At(brk - 1) == '\r' ? brk - 1 : brk;
}

uint64_t TTextBuffer::LineOf(uint64_t offset) const {
  uint32_t t = FRoot;
  uint64_t before = 0;
  while (t) {
    const Node& n = FNodes[t];
    const Node& l = FNodes[n.Left];
    if (offset < l.SumLength) {
      t = n.Left;
      continue;
    }
    offset -= l.SumLength;
    before += l.SumBreaks;
    // The line of an offset is the number of breaks before it; an offset at or past the end gives
    // FBreaks.
    if (offset < n.Length) return before + CountBreaks(n.Source, n.Start, offset);
    offset -= n.Length;
    before += n.Breaks;
    t = n.Right;
  }
  return FBreaks;
}

std::string TTextBuffer::Line(uint64_t line) const {
  const uint64_t start = LineStart(line);
  return Text(start, LineEnd(line) - start);
}

std::string TTextBuffer::Text(uint64_t offset, uint64_t length) const {
  std::string out;
  // Out-of-range requests are clamped: past the end gives an empty string, too long a length stops
  // at the end.
  if (offset >= FSize) return out;
  length = std::min(length, FSize - offset);
  out.reserve(length);
  auto take = [&](const Node& n, uint64_t from, uint64_t count) {
    out.append(SourceData(n.Source) + n.Start + from, count);
  };
  Visit(FRoot, 0, offset, offset + length, take);
  return out;
}

char TTextBuffer::At(uint64_t offset) const {
  uint64_t inside = 0;
  const Node* n = Locate(offset, inside);
  // Returns 0 for an offset past the end, as Locate finds no piece.
  return n ? SourceData(n->Source)[n->Start + inside] : 0;
}

std::string_view TTextBuffer::LineBreak() const {
  if (FBreaks == 0) return "\n";
  const uint64_t brk = LineStart(1) - 1;
  // Only the first line break is looked at; a text with none gets "\n".
  return brk > 0 && At(brk - 1) == '\r' ? "\r\n" : "\n";
}

// Editing --------------------------------------------------------------------------------------

bool TTextBuffer::Extend(uint64_t offset, std::string_view bytes, uint64_t breaks) {
  // Only an insert right after the last byte of an Added piece that ends the added string can grow
  // in place, as the new bytes will be appended right after it.
  if (offset == 0) return false;
  uint64_t inside = 0;
  const Node* n = Locate(offset - 1, inside);
  if (!n || n->Source != Added || inside + 1 != n->Length || n->Start + n->Length != FAdded.size()) return false;
  uint32_t t = FRoot;
  uint64_t at = offset - 1;
  // Walks the same path Locate took, adding the bytes and breaks to every node's sums on the way
  // and to the piece itself at the end.
  while (t) {
    Node& m = FNodes[t];
    m.SumLength += bytes.size(), m.SumBreaks += breaks;
    const uint64_t left = FNodes[m.Left].SumLength;
    if (at < left) {
      t = m.Left;
    } else if (at < left + m.Length) {
      m.Length += bytes.size(), m.Breaks += breaks;
      break;
    } else {
      at -= left + m.Length;
      t = m.Right;
    }
  }
  FSize += bytes.size(), FBreaks += breaks;
  return true;
}

void TTextBuffer::SpliceOne(uint64_t offset, uint64_t length, const Piece* inserted, size_t count,
                            std::vector<Piece>* removed) {
  // Two splits cut out [offset, offset + length); the middle tree is either recorded and freed,
  // and the new pieces are built and merged between the two sides.
  const auto [before, rest] = Split(FRoot, offset);
  const auto [middle, after] = Split(rest, length);
  if (removed) Collect(middle, *removed);
  Free(middle);
  SetRoot(Merge(Merge(before, Build(inserted, count)), after));
}

void TTextBuffer::Replace(uint64_t offset, uint64_t length, std::string_view bytes, TEditKind kind) {
  // Clamps the range to the text, so an edit past the end becomes an append.
  offset = std::min(offset, FSize);
  length = std::min(length, FSize - offset);
  if (length == 0 && bytes.empty()) return;
  FRedo.clear();
  const uint64_t breaks = static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  // Typing that goes on where it left off joins the step of its run.
  Change* run = nullptr;
  // A run continues only for a Typing insert with no removal, while the last step holds a single
  // change, and only if it lands where that change's inserted text ends.
  if (kind == TEditKind::Typing && FTypingOpen && length == 0 && !FUndo.empty() && FUndo.back().Changes.size() == 1) {
    Change& c = FUndo.back().Changes.back();
    if (c.At + c.InsertedLength == offset) run = &c;
  }
  Step* step = nullptr;
  if (!run) step = &FUndo.emplace_back();
  // The new piece starts at the current end of the added string, so this must be taken before
  // AppendAdded.
  const Piece piece{FAdded.size(), bytes.size(), breaks, Added};
  // Extend changes only the tree's sums; the bytes are appended right after, at the offset the
  // grown piece already expects.
  if (length == 0 && Extend(offset, bytes, breaks)) {
    AppendAdded(bytes);
  } else {
    AppendAdded(bytes);
    SpliceOne(offset, length, &piece, bytes.empty() ? 0 : 1, step ? &step->Pieces : nullptr);
  }
  if (run) {
    // The run's inserted pieces end its step's list.
    std::vector<Piece>& pieces = FUndo.back().Pieces;
    // Consecutive typed bytes sit next to each other in the added string, so the step's last
    // inserted piece simply grows.
    if (run->InsertedCount > 0 && pieces.back().Start + pieces.back().Length == piece.Start) {
      pieces.back().Length += piece.Length;
      pieces.back().Breaks += piece.Breaks;
    } else {
      pieces.push_back(piece);
      ++run->InsertedCount;
    }
    run->InsertedLength += bytes.size();
  } else {
    // SpliceOne pushed the removed pieces first, so they are [0, removed) of the step's pieces and
    // the inserted piece follows at index removed.
    const auto removed = static_cast<uint32_t>(step->Pieces.size());
    Change c{offset, length, bytes.size(), 0, removed, removed, 0};
    if (!bytes.empty()) {
      step->Pieces.push_back(piece);
      c.InsertedCount = 1;
    }
    step->Changes.push_back(c);
  }
  // Any non-Typing edit closes the run.
  FTypingOpen = kind == TEditKind::Typing;
}

void TTextBuffer::SpliceMany(const std::vector<Splice>& splices, std::vector<Piece>* removed,
                             std::vector<std::pair<uint32_t, uint32_t>>* ranges) {
  // Flattens the tree into the old list of pieces and writes a new list; splices must come in
  // order of place, since `through` only moves forward.
  std::vector<Piece> old, out;
  old.reserve(PieceCount());
  Collect(FRoot, old);
  out.reserve(old.size() + 2 * splices.size());
  // Empty pieces are dropped and pieces that continue each other in the same source are joined.
  auto emit = [&](const Piece& p) {
    if (p.Length == 0) return;
    // Neighbours that are one run of bytes become one piece again (after an undo, say).
    if (!out.empty() && out.back().Source == p.Source && out.back().Start + out.back().Length == p.Start) {
      out.back().Length += p.Length;
      out.back().Breaks += p.Breaks;
    } else {
      out.push_back(p);
    }
  };
  size_t i = 0;
  uint64_t pos = 0, cut = 0;  // old[i] starts at pos; its first `cut` bytes are done
  auto through = [&](uint64_t to, std::vector<Piece>* into) {
    while (pos + cut < to && i < old.size()) {
      const Piece& p = old[i];
      const uint64_t take = std::min(p.Length - cut, to - pos - cut);
      // A whole piece keeps its known break count; only a partial one is counted again.
      const Piece part{p.Start + cut, take, take == p.Length ? p.Breaks : CountBreaks(p.Source, p.Start + cut, take),
                       p.Source};
      if (into)
        into->push_back(part);
      else
        emit(part);
      cut += take;
      // A piece is used up only when its cut reaches its length; a partial take leaves `cut`
      // inside it for the next call.
      if (cut == p.Length) pos += p.Length, cut = 0, ++i;
    }
  };
  std::vector<Piece> dropped;
  for (const Splice& s : splices) {
    through(s.At, nullptr);
    const auto first = static_cast<uint32_t>(removed ? removed->size() : 0);
    dropped.clear();
    // The removed bytes go to the caller's list or to a scratch list that is dropped, so they
    // never reach the new text.
    through(s.At + s.Remove, removed ? removed : &dropped);
    if (ranges) ranges->emplace_back(first, static_cast<uint32_t>(removed->size()) - first);
    for (size_t k = 0; k < s.InsertCount; ++k) emit(s.Insert[k]);
  }
  // Copies what follows the last splice, then frees every old node and builds a fresh balanced
  // tree.
  through(FSize, nullptr);
  Free(FRoot);
  SetRoot(Build(out.data(), out.size()));
}

void TTextBuffer::Apply(Step& step, bool undo, TRange* changed) {
  const Piece* pieces = step.Pieces.data();
  // A single change is undone by removing what it inserted and putting its removed pieces back, or
  // redone the other way round.
  if (step.Changes.size() == 1) {
    const Change& c = step.Changes[0];
    if (undo)
      SpliceOne(c.At, c.InsertedLength, pieces + c.RemovedFirst, c.RemovedCount, nullptr);
    else
      SpliceOne(c.At, c.RemovedLength, pieces + c.InsertedFirst, c.InsertedCount, nullptr);
  } else {
    std::vector<Splice> splices;
    splices.reserve(step.Changes.size());
    uint64_t shift = 0;  // how much longer the text after the step is up to here (wraps if shorter)
    for (const Change& c : step.Changes) {
      if (undo) {
        // Undo works on the text after the step, so each place moves by the growth of the changes
        // before it: changes at 5 (2 bytes out, 4 in) and at 20 undo at 5 and at 22.
        splices.push_back(Splice{c.At + shift, c.InsertedLength, pieces + c.RemovedFirst, c.RemovedCount});
        shift += c.InsertedLength - c.RemovedLength;
      } else {
        // Redo works on the text before the step, where the stored places already are.
        splices.push_back(Splice{c.At, c.RemovedLength, pieces + c.InsertedFirst, c.InsertedCount});
      }
    }
    SpliceMany(splices, nullptr, nullptr);
  }
  if (changed) {
    // The reported range comes from the first change only, and it is the text that stands there
    // after the undo or redo.
    const Change& c = step.Changes[0];
    *changed = TRange{c.At, undo ? c.RemovedLength : c.InsertedLength};
  }
}

bool TTextBuffer::Undo(TRange* changed) {
  // Undo and redo end a typing run, so the next keystroke starts a step of its own.
  FTypingOpen = false;
  if (FUndo.empty()) return false;
  // The step moves to the other list before it is applied; Apply only reads it.
  FRedo.push_back(std::move(FUndo.back()));
  FUndo.pop_back();
  Apply(FRedo.back(), true, changed);
  return true;
}

bool TTextBuffer::Redo(TRange* changed) {
  FTypingOpen = false;
  if (FRedo.empty()) return false;
  FUndo.push_back(std::move(FRedo.back()));
  FRedo.pop_back();
  Apply(FUndo.back(), false, changed);
  return true;
}

// Search ---------------------------------------------------------------------------------------

namespace {

// Forward search starts with 4,096-byte windows and doubles them, up to 1,048,576 bytes.
constexpr uint64_t kFirstWindow = 1 << 12, kLargestWindow = 1 << 20;

// Lower case of UTF-8 bytes, byte for byte as long: ASCII, and the two-byte capitals of Latin-1,
// Greek and Cyrillic (their small letters take two bytes as well).
void Fold(const char* s, size_t n, std::string& out) {
  // The output always has the input's length, so an offset in the folded window is an offset in
  // the text.
  out.resize(n);
  char* o = out.data();
  for (size_t i = 0; i < n;) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      o[i] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
      ++i;
      continue;
    }
    // Only these lead bytes with a continuation byte are decoded; any other byte, including a lone
    // lead byte at the end, is copied as it is.
    if ((b == 0xC3 || b == 0xCE || b == 0xD0) && i + 1 < n && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      char32_t c = (char32_t{b} & 0x1F) << 6 | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
      // Capitals move 0x20 up and the 0x400 to 0x40F range moves 0x50; the lead byte may change
      // but the length does not: 0x420 becomes 0x440, led by 0xD1 instead of 0xD0.
      if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
          (c >= 0x410 && c <= 0x42F))
        c += 0x20;
      else if (c >= 0x400 && c <= 0x40F)
        c += 0x50;
      o[i] = static_cast<char>(0xC0 | (c >> 6));
      o[i + 1] = static_cast<char>(0x80 | (c & 0x3F));
      i += 2;
      continue;
    }
    o[i++] = static_cast<char>(b);
  }
}

bool WordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  // OR with 0x20 turns ASCII capitals into small letters, so one range test covers both cases.
  return u >= 0x80 || u == '_' || (u >= '0' && u <= '9') || ((u | 0x20) >= 'a' && (u | 0x20) <= 'z');
}

}  // namespace

const char* TTextBuffer::Window(uint64_t from, uint64_t length, std::string& copy) const {
  uint64_t inside = 0;
  const Node* n = Locate(from, inside);
  // When one piece holds all the bytes its source is returned without a copy; the pointer is good
  // only until the text or `copy` changes.
  if (n && inside + length <= n->Length) return SourceData(n->Source) + n->Start + inside;
  copy = Text(from, length);
  return copy.data();
}

bool TTextBuffer::WordBoundsAt(uint64_t at, uint64_t length) const {
  // A match is a whole word when neither the byte before nor the byte after it is a word byte; the
  // text's start and end count as boundaries.
  return !(at > 0 && WordByte(At(at - 1))) && !(at + length < FSize && WordByte(At(at + length)));
}

bool TTextBuffer::FindForward(std::string_view what, uint64_t from, uint64_t to, TSearch how, uint64_t& at,
                              std::vector<uint64_t>* all) const {
  const uint64_t m = what.size();
  std::string pattern(what), copy, folded;
  if (!how.MatchCase) Fold(what.data(), what.size(), pattern);
  // Windows grow from small ones, so that finding the next of many matches reads little.
  uint64_t pos = from, want = std::max(kFirstWindow, 4 * m);
  // An empty pattern or a range shorter than it finds nothing.
  while (m > 0 && pos < to && to - pos >= m) {
    uint64_t length = std::min(want, to - pos), inside = 0;
    // A window ends where its piece does when the piece has room for a match: read in place.
    const Node* n = Locate(pos, inside);
    // Ending the window at the piece's end lets Window read in place instead of copying across
    // pieces.
    if (n && n->Length - inside >= m && n->Length - inside < length) length = n->Length - inside;
    const char* window = Window(pos, length, copy);
    if (!how.MatchCase) {
      Fold(window, length, folded);
      window = folded.data();
    }
    for (const char* p = window; p + m <= window + length;) {
      const auto* hit = static_cast<const char*>(
          ::memmem(p, static_cast<size_t>(window + length - p), pattern.data(), pattern.size()));
      if (!hit) break;
      const uint64_t candidate = pos + static_cast<uint64_t>(hit - window);
      if (!how.WholeWord || WordBoundsAt(candidate, m)) {
        at = candidate;
        if (!all) return true;
        all->push_back(candidate);
        // With `all`, the next match must begin after this one ends, so matches never overlap.
        p = hit + m;
        continue;
      }
      // A match failing the whole-word test may hide another one starting a byte later.
      p = hit + 1;
    }
    // The last window reached `to`; nothing is left to search.
    if (pos + length >= to) break;
    // The next window starts where a match may still begin, never inside one already found.
    pos = std::max(pos + length - (m - 1), all && !all->empty() ? all->back() + m : 0);
    // E.g. a 4,096-byte window for a 5-byte pattern ends at 4,096, and the next one starts at
    // 4,092 and is 8,192 bytes long.
    want = std::min(want * 2, kLargestWindow);
  }
  return all && !all->empty();
}

bool TTextBuffer::FindBackward(std::string_view what, uint64_t before, TSearch how, uint64_t& at) const {
  const uint64_t m = what.size();
  // An empty pattern, or one longer than the text, is never found.
  if (m == 0 || m > FSize) return false;
  std::string pattern(what), copy, folded;
  if (!how.MatchCase) Fold(what.data(), what.size(), pattern);
  // The first window ends m - 1 bytes past `before` so a match starting just before it fits whole.
  uint64_t end = std::min(FSize, before + m - 1), want = std::max(kFirstWindow, 4 * m);
  while (end >= m) {
    // Windows move from the end backwards, each `want` bytes long or down to offset 0.
    const uint64_t start = end > want ? end - want : 0, length = end - start;
    const char* window = Window(start, length, copy);
    if (!how.MatchCase) {
      Fold(window, length, folded);
      window = folded.data();
    }
    bool found = false;
    for (const char* p = window; p + m <= window + length;) {
      const auto* hit = static_cast<const char*>(
          ::memmem(p, static_cast<size_t>(window + length - p), pattern.data(), pattern.size()));
      if (!hit) break;
      const uint64_t candidate = start + static_cast<uint64_t>(hit - window);
      // Matches are found in rising order, so the first one at or after `before` ends the scan of
      // this window.
      if (candidate >= before) break;
      // Keeps overwriting `at`, so it ends as the last qualifying match in the window.
      if (!how.WholeWord || WordBoundsAt(candidate, m)) at = candidate, found = true;
      p = hit + 1;
    }
    if (found) return true;
    if (start == 0) break;
    // The next window ends m - 1 bytes past this one's start, covering matches that straddle the
    // two.
    end = start + m - 1;
    want = std::min(want * 2, kLargestWindow);
  }
  return false;
}

bool TTextBuffer::Find(std::string_view what, uint64_t from, bool forward, TSearch how, uint64_t& at) const {
  // Forward searches to the end of the text; backward returns the last match starting before
  // `from`.
  return forward ? FindForward(what, from, FSize, how, at) : FindBackward(what, from, how, at);
}

uint64_t TTextBuffer::ReplaceAll(std::string_view what, std::string_view with, TSearch how) {
  // One pass: finding each match anew would fold a fresh window per match when case is ignored.
  std::vector<uint64_t> matches;
  uint64_t last = 0;
  // Collects every non-overlapping match in one forward pass; none leaves the text and history
  // untouched.
  if (!FindForward(what, 0, FSize, how, last, &matches)) return 0;
  FRedo.clear();
  FTypingOpen = false;
  // The replacement is added once; every match's piece shows the same bytes.
  const Piece piece{FAdded.size(), with.size(), static_cast<uint64_t>(std::count(with.begin(), with.end(), '\n')),
                    Added};
  // The replacement bytes are appended once and every splice points to the same piece.
  AppendAdded(with);
  std::vector<Splice> splices;
  splices.reserve(matches.size());
  // An empty replacement inserts no piece, making each match a pure erase.
  for (const uint64_t at : matches) splices.push_back(Splice{at, what.size(), &piece, with.empty() ? 0u : 1u});
  Step step;
  // The replacement piece is index 0 of the step's pieces, so each change's InsertedFirst is 0 and
  // the removed pieces follow it.
  step.Pieces.push_back(piece);
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  ranges.reserve(matches.size());
  // SpliceMany appends each match's removed pieces to the step and reports where they start and
  // how many there are.
  SpliceMany(splices, &step.Pieces, &ranges);
  step.Changes.reserve(matches.size());
  for (size_t k = 0; k < matches.size(); ++k)
    step.Changes.push_back(
        Change{matches[k], what.size(), with.size(), ranges[k].first, ranges[k].second, 0, with.empty() ? 0u : 1u});
  FUndo.push_back(std::move(step));
  return matches.size();
}
void TTextBuffer::LoadFromFile(const std::string& path) {
  // Opened without waiting: a named pipe that nobody writes to would hold the open for ever.
  Fd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  // ENXIO here is reported as a socket, with its own message.
  if (fd.Value < 0 && errno == ENXIO)
    throw EInOutError("Cannot open file \"" + path + "\": it is a socket, not a file");
  if (fd.Value < 0) Fail("Cannot open file", path, errno);
  struct stat st {};
  if (::fstat(fd.Value, &st) != 0) Fail("Cannot open file", path, errno);
  // A folder opens fine for reading, so it is refused here with EISDIR's message.
  if (S_ISDIR(st.st_mode)) Fail("Cannot open file", path, EISDIR);
  // A device is no text file: some never end (/dev/zero), a disk is read whole into memory, and
  // a terminal waits for someone to type. Pipes and the kernel's own files are read as streams.
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
    throw EInOutError("Cannot open file \"" + path + "\": it is a device, not a file");

  TTextBuffer loaded;
  // A regular file of size 0 may still have bytes to read (the kernel's own files do).
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    // A regular file with bytes is mapped and its line breaks counted block by block as the
    // mapping is scanned.
    loaded.FFile = std::make_unique<TMappedFile>(fd.Value, static_cast<uint64_t>(st.st_size));
    TLineIndex& index = loaded.FOriginalIndex;
    loaded.FFile->Scan([&](const char* block, uint64_t at, uint64_t n) { index.Count(block, at, n); });
    index.Finish(loaded.FFile->Size());
    const Piece whole{0, loaded.FFile->Size(), index.Breaks(), Original};
    loaded.SetRoot(loaded.Build(&whole, 1));
  } else {
    // A pipe or a device has no size to map: its bytes are read as they come.
    std::string bytes;
    // One 1,048,576-byte buffer serves every read.
    std::vector<char> block(kBlock);
    if (S_ISFIFO(st.st_mode)) {
      // A pipe is read while someone writes to it (EAGAIN: a writer, nothing written yet); one
      // without a writer is refused rather than read as an empty text.
      ssize_t n;
      do n = ::read(fd.Value, block.data(), block.size());
      while (n < 0 && errno == EINTR);
      // A first read of 0 bytes from a pipe opened without waiting means no writer.
      if (n == 0)
        throw EInOutError("Cannot open file \"" + path + "\": it is a named pipe (FIFO) that nobody writes to");
      // EAGAIN means a writer exists that has not written yet; reading goes on, now waiting.
      if (n < 0 && errno != EAGAIN) Fail("Cannot read file", path, errno);
      if (n > 0) bytes.append(block.data(), static_cast<size_t>(n));
    }
    ::fcntl(fd.Value, F_SETFL, ::fcntl(fd.Value, F_GETFL) & ~O_NONBLOCK);
    // Reads until end of file, retrying reads cut short by a signal.
    for (;;) {
      const ssize_t n = ::read(fd.Value, block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail("Cannot read file", path, errno);
      if (n == 0) break;
      bytes.append(block.data(), static_cast<size_t>(n));
    }
    // Streamed bytes become added text, not original text, as SetText copies them.
    loaded.SetText(bytes);
  }
  // Everything that can fail is done; the old text goes only now, so a failure leaves the buffer
  // as it was.
  ClearText();
  std::swap(FFile, loaded.FFile);
  std::swap(FShared, loaded.FShared);
  std::swap(FOriginalIndex, loaded.FOriginalIndex);
  std::swap(FAddedIndex, loaded.FAddedIndex);
  std::swap(FAdded, loaded.FAdded);
  std::swap(FNodes, loaded.FNodes);
  std::swap(FFreeNodes, loaded.FFreeNodes);
  // The root index refers to the nodes just swapped in, so it is set after them; the old contents
  // leave with `loaded`.
  SetRoot(loaded.FRoot);
}

void TTextBuffer::SaveToFile(const std::string& path) const {
  std::vector<Piece> pieces;
  pieces.reserve(PieceCount());
  Collect(FRoot, pieces);
  // The check is made only when some piece still reads from the mapped file, as only those bytes
  // would be wrong.
  if (FFile && std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.Source == Original; }) &&
      !FFile->Unchanged())
    throw EInOutError("Cannot save file \"" + path +
                      "\": the file the text was opened from has been changed by another program since");
  SaveFileAtomically(path, [&](const TWriteBytes& write) {
    for (const Piece& p : pieces) {
      // Mapped bytes are written a slice at a time and their pages let go behind: saving a large
      // file does not pull all of it into this process's memory.
      for (uint64_t done = 0; done < p.Length;) {
        // Writes at most eight 1,048,576-byte blocks per call.
        const uint64_t slice = std::min<uint64_t>(p.Length - done, kBlock * 8);
        write(std::string_view(SourceData(p.Source) + p.Start + done, slice));
        // Only mapped bytes are released after writing; added and shared bytes stay in memory.
        if (p.Source == Original && FFile) FFile->Release(p.Start + done, slice);
        done += slice;
      }
    }
  });
}

// An index at or past the end counts as one byte, so a caller stepping forward still advances.
size_t Utf8CharLength(std::string_view s, size_t i) { return i < s.size() ? Utf8CharSize(s, i) : 1; }

}  // namespace kel
