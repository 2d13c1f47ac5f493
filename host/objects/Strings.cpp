/*
 * Implements the string list as a vector of lines. It provides bounds-checked access,
 * case-insensitive search, and conversion to and from newline-separated text and files. Mutations
 * report through Changed, which fires OnChange when a handler is set.
 */
#include "host/objects/Strings.h"

#include "host/base/AtomicSave.h"
#include "host/base/SysUtils.h"

namespace kel {

KEL_DEFINE_CLASS(TStrings, TPersistent)
KEL_DEFINE_CLASS(TStringList, TStrings)

void TStrings::Assign(const TPersistent* Source) {
  if (auto* s = dynamic_cast<const TStrings*>(Source)) {
    FItems = s->FItems;
    // Copying from another list always calls Changed, even when the lines are equal. A null Source
    // clears the list, and any other class goes to TPersistent::Assign, which hands it to the
    // source's AssignTo.
    return Changed();
  }
  if (!Source) return Clear();
  TPersistent::Assign(Source);
}

void TStrings::Changed() {
  if (FOnChange) FOnChange(this);
}

const std::string& TStrings::Strings(int Index) const {
  if (Index < 0 || Index >= Count()) throw EStringListError("list index out of bounds (" + std::to_string(Index) + ")");
  return FItems[static_cast<size_t>(Index)];
}

void TStrings::SetStrings(int Index, const std::string& S) {
  // Called only for its bounds check, which throws EStringListError.
  Strings(Index);
  FItems[static_cast<size_t>(Index)] = S;
  Changed();
}

int TStrings::Add(const std::string& S) {
  FItems.push_back(S);
  Changed();
  return Count() - 1;
}

void TStrings::Insert(int Index, const std::string& S) {
  // Index may equal Count, which appends.
  if (Index < 0 || Index > Count()) throw EStringListError("list index out of bounds (" + std::to_string(Index) + ")");
  FItems.insert(FItems.begin() + Index, S);
  Changed();
}

void TStrings::Delete(int Index) {
  Strings(Index);
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TStrings::Clear() {
  // An empty list stays silent: OnChange does not fire.
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

int TStrings::IndexOf(const std::string& S) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(FItems[static_cast<size_t>(i)], S)) return i;
  return -1;
}

std::string TStrings::Text() const {
  std::string out;
  for (const auto& s : FItems) out += s + "\n";
  return out;
}

// Each "\n" ends a line and a trailing "\r" is dropped: "a\r\nb\n" gives a and b, "\n" gives one
// empty line, and "" gives none. Changed is called even when nothing differs.
void TStrings::SetText(const std::string& S) {
  FItems.clear();
  size_t start = 0;
  while (start < S.size()) {
    size_t nl = S.find('\n', start);
    std::string line = S.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    FItems.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  Changed();
}

void TStrings::LoadFromFile(const std::string& FileName) { SetText(ReadFileBytes(FileName)); }

void TStrings::SaveToFile(const std::string& FileName) const { SaveFileAtomically(FileName, Text()); }

}  // namespace kel
