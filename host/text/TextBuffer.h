// The text engine behind the editor: a file's bytes are mapped, not copied; a sparse line index
// is built in one pass; edits live in pieces apart from the original bytes. Saving writes the
// pieces atomically (SaveFileAtomically).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

  void Insert(uint64_t offset, std::string_view bytes);
  void Erase(uint64_t offset, uint64_t length);

  // "\r\n" when the text's first line break is one, else "\n": what a new line break is made of.
  std::string_view LineBreak() const;
  size_t PieceCount() const { return FPieces.size(); }

 private:
  enum TSource : uint8_t { Original, Added };
  struct Piece {
    TSource Source;
    uint64_t Start, Length, Breaks;
  };
  const char* SourceData(TSource s) const;
  uint64_t CountBreaks(TSource s, uint64_t start, uint64_t length) const;
  // Offset within the piece's source of the `n`th line break (0-based) inside the piece.
  uint64_t NthBreak(const Piece& p, uint64_t n) const;
  // Line breaks before `offset` in a source's bytes, through its index.
  uint64_t BreaksBefore(TSource s, uint64_t offset) const;
  // Where line `line` of a source's bytes starts (just after its `line`th break).
  uint64_t SourceLineStart(TSource s, uint64_t line) const;
  void IndexOriginal();
  // Appends to the added bytes, keeping their index.
  void AppendAdded(std::string_view bytes);
  // The piece holding `offset`, and where the piece starts; Insert splits there.
  size_t Split(uint64_t offset);
  void Recount();

  std::unique_ptr<TMappedFile> FFile;
  std::vector<uint64_t> FCheckpoints;  // start of every 64th original line
  std::string FAdded;                  // typed and pasted bytes, appended only
  // Start of every 64th line of the added bytes: a large paste is found in like a file.
  std::vector<uint64_t> FAddedCheckpoints{0};
  uint64_t FAddedBreaks = 0;
  std::vector<Piece> FPieces;
  uint64_t FSize = 0, FBreaks = 0;
};

// UTF-8 helpers: the length of the character at `s[i]` (1 for a byte that starts no valid sequence).
size_t Utf8CharLength(std::string_view s, size_t i);

}  // namespace kel
