// The text engine behind the editor: a file's bytes are mapped, not copied; its line breaks are
// counted in one pass; edits live in pieces apart from the original bytes, the pieces in a
// balanced tree whose nodes know the bytes and line breaks below them, so that finding an offset
// or a line, inserting and erasing take steps in the logarithm of the pieces. Saving writes the
// pieces atomically (SaveFileAtomically).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/text/LineIndex.h"
#include "host/text/MappedFile.h"

namespace kel {

class TTextBuffer {
 public:
  TTextBuffer();
  ~TTextBuffer();
  TTextBuffer(const TTextBuffer&) = delete;
  TTextBuffer& operator=(const TTextBuffer&) = delete;

  // Replaces the text by the file's bytes. EInOutError when it cannot be read (a folder, a
  // device, no permission, a read error); the buffer is unchanged then.
  void LoadFromFile(const std::string& path);
  // Writes the bytes to `path` atomically: a temporary file in the same folder, flushed to disk,
  // given the target's permissions, then renamed over it. On any failure the target is left as it
  // was, the temporary file is removed and EInOutError says why. A loaded file that another
  // program has since rewritten is such a failure: its old bytes are gone, and writing the new
  // ones in their place would corrupt the text.
  void SaveToFile(const std::string& path) const;
  void SetText(std::string_view bytes);
  // SetText taking `bytes` as they are instead of a copy of them.
  void AdoptText(std::string&& bytes);
  // SetText over bytes that others hold as well and nobody changes (a record's field): they
  // become the original text, as a file's mapped bytes do, shared rather than copied; edits go
  // to the added bytes.
  void AdoptText(std::shared_ptr<const std::string> bytes);
  void Clear();

  uint64_t Size() const { return FSize; }
  // Line breaks plus one: a text ending in a line break has an empty last line.
  uint64_t LineCount() const { return FBreaks + 1; }
  uint64_t LineStart(uint64_t line) const;
  // Offset of the line's break ("\r\n" counts from its '\r'), or Size() for the last line.
  uint64_t LineEnd(uint64_t line) const;
  uint64_t LineOf(uint64_t offset) const;
  // The line's bytes without its break.
  std::string Line(uint64_t line) const;
  std::string Text(uint64_t offset, uint64_t length) const;
  std::string Text() const { return Text(0, FSize); }
  char At(uint64_t offset) const;

  // Edits. Each is a step of the undo history, except that typing runs together: a Typing insert
  // right after the text the previous Typing edit put there joins its step (CloseStep ends a run).
  enum class TEditKind : uint8_t { Other, Typing };
  void Insert(uint64_t offset, std::string_view bytes) { Replace(offset, 0, bytes); }
  void Erase(uint64_t offset, uint64_t length) { Replace(offset, length, {}); }
  // Replaces [offset, offset + length) by `bytes`, one step.
  void Replace(uint64_t offset, uint64_t length, std::string_view bytes, TEditKind kind = TEditKind::Other);

  // The undo history. Loading, SetText and Clear start a new one. It holds where text went and
  // came from, never the text itself: removed bytes stay where they are (the mapped file, the
  // added bytes), so its memory grows with the edits, not with the text they touch.
  struct TRange {
    uint64_t At = 0, Length = 0;
  };
  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  // Takes back the last step (puts it back): false when there is none. `changed` is the text the
  // step left there now (the first place it touched).
  bool Undo(TRange* changed = nullptr);
  bool Redo(TRange* changed = nullptr);
  void CloseStep() { FTypingOpen = false; }
  void ClearHistory();
  size_t UndoSteps() const { return FUndo.size(); }

  // Search. Case folding covers ASCII, Latin-1, Greek and Cyrillic capitals in UTF-8 (the same
  // width either way, so a match is as long as what is sought); a whole word has no letter,
  // digit, '_' or non-ASCII character right before or after it.
  struct TSearch {
    bool MatchCase = false, WholeWord = false;
  };
  // Forward: the first match starting at or after `from`; backward: the last one starting before
  // `from`. The length of `what` is the match's.
  bool Find(std::string_view what, uint64_t from, bool forward, TSearch how, uint64_t& at) const;
  // Replaces every match (none overlapping, from the start) by `with` as one step; the count.
  uint64_t ReplaceAll(std::string_view what, std::string_view with, TSearch how);

  // "\r\n" when the text's first line break is one, else "\n": what a new line break is made of.
  std::string_view LineBreak() const;
  size_t PieceCount() const;

 private:
  enum TSource : uint8_t { Original, Added };
  struct Piece {
    uint64_t Start, Length, Breaks;
    TSource Source;
  };
  struct Node {
    uint64_t Start, Length, Breaks, SumLength, SumBreaks;
    uint32_t Left, Right, Count;
    TSource Source;
  };
  // A step of the history: changes in order of place, none overlapping, each at its place in the
  // text before the step; their pieces are ranges of `Pieces`.
  struct Change {
    uint64_t At, RemovedLength, InsertedLength;
    uint32_t RemovedFirst, RemovedCount, InsertedFirst, InsertedCount;
  };
  struct Step {
    std::vector<Change> Changes;
    std::vector<Piece> Pieces;
  };
  // An edit of the one-pass rebuild: [At, At + Remove) of the text before it by `Insert`.
  struct Splice {
    uint64_t At, Remove;
    const Piece* Insert;
    size_t InsertCount;
  };

  const char* SourceData(TSource s) const;
  const TLineIndex& Index(TSource s) const { return s == Original ? FOriginalIndex : FAddedIndex; }
  uint64_t CountBreaks(TSource s, uint64_t start, uint64_t length) const;
  void AppendAdded(std::string_view bytes);
  void ClearText();

  uint32_t NewNode(const Piece& p);
  void Pull(uint32_t t);
  uint32_t Merge(uint32_t a, uint32_t b);
  std::pair<uint32_t, uint32_t> Split(uint32_t t, uint64_t offset);
  uint32_t Build(const Piece* pieces, size_t count);
  void Collect(uint32_t t, std::vector<Piece>& out) const;
  void Free(uint32_t t);
  void SetRoot(uint32_t t);
  // The piece holding `offset` and where in it.
  const Node* Locate(uint64_t offset, uint64_t& inside) const;
  // Calls take(piece, from, length) for the parts of pieces in [from, to), in order.
  template <class Take>
  void Visit(uint32_t t, uint64_t base, uint64_t from, uint64_t to, Take& take) const;
  // Grows the piece that ends at `offset` by `bytes` when typing made it (it ends the added bytes).
  bool Extend(uint64_t offset, std::string_view bytes, uint64_t breaks);
  // Removes [offset, offset + length) into `removed`, puts `inserted` there.
  void SpliceOne(uint64_t offset, uint64_t length, const Piece* inserted, size_t count, std::vector<Piece>* removed);
  // Applies many splices in one pass over the pieces and builds the tree anew; `removed` gets the
  // pieces they took out, `ranges` where each one's are in it.
  void SpliceMany(const std::vector<Splice>& splices, std::vector<Piece>* removed,
                  std::vector<std::pair<uint32_t, uint32_t>>* ranges);
  void Apply(Step& step, bool undo, TRange* changed);

  // Where `what` is first found in [from, to), by windows of the text (folded when case is
  // ignored); or, with `all`, every match there, each after the end of the one before, in one pass.
  bool FindForward(std::string_view what, uint64_t from, uint64_t to, TSearch how, uint64_t& at,
                   std::vector<uint64_t>* all = nullptr) const;
  bool FindBackward(std::string_view what, uint64_t before, TSearch how, uint64_t& at) const;
  // Bytes [from, from + length): straight from a piece when one holds them, else copied to `copy`.
  const char* Window(uint64_t from, uint64_t length, std::string& copy) const;
  bool WordBoundsAt(uint64_t at, uint64_t length) const;

  std::unique_ptr<TMappedFile> FFile;
  std::shared_ptr<const std::string> FShared;  // the original text when it is not a file's
  TLineIndex FOriginalIndex, FAddedIndex;
  std::string FAdded;                // typed and pasted bytes, appended only
  std::vector<Node> FNodes{Node{}};  // node 0 stands for none
  std::vector<uint32_t> FFreeNodes;
  uint32_t FRoot = 0;
  uint64_t FRandom = 0x9E3779B97F4A7C15u;
  uint64_t FSize = 0, FBreaks = 0;
  std::vector<Step> FUndo, FRedo;
  bool FTypingOpen = false;
};

// UTF-8 helpers: the length of the character at `s[i]` (1 for a byte that starts no valid sequence).
size_t Utf8CharLength(std::string_view s, size_t i);

}  // namespace kel
