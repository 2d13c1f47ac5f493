// String lists.
#pragma once
#include <string>
#include <vector>

#include "host/objects/Classes.h"

namespace kel {

class TStrings : public TPersistent {
  KEL_CLASS(TStrings)
 public:
  void Assign(const TPersistent* Source) override;
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Strings(int Index) const;  // EStringListError when out of range
  void SetStrings(int Index, const std::string& S);
  int Add(const std::string& S);
  void Insert(int Index, const std::string& S);
  void Delete(int Index);
  void Clear();
  int IndexOf(const std::string& S) const;  // case-insensitive; -1 when absent
  // The lines joined by line breaks (each line ends with "\n"), and split back ("\r\n" too).
  std::string Text() const;
  void SetText(const std::string& S);
  void LoadFromFile(const std::string& FileName);  // EInOutError when it cannot be read
  // Atomically (see SaveFileAtomically): a failure part-way leaves the old file whole.
  void SaveToFile(const std::string& FileName) const;
  const std::vector<std::string>& Items() const { return FItems; }
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent e) { FOnChange = std::move(e); }
  bool operator==(const TStrings& o) const { return FItems == o.FItems; }

 protected:
  void Changed();
  std::vector<std::string> FItems;

 private:
  TNotifyEvent FOnChange;
};

class TStringList : public TStrings {
  KEL_CLASS(TStringList)
};

}  // namespace kel
