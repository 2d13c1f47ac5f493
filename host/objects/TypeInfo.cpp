/*
 * Backs the reflection model: enumeration names, JSON quoting of byte strings, per-property checks
 * for storing and defaults, and class descriptions that merge inherited properties with their own.
 * It also keeps a registry of classes looked up by lower-cased name. A class registered through a
 * describe function is only built on its first lookup, when its name is checked against the key it
 * was registered under.
 */
#include "host/objects/TypeInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "host/base/Utf8.h"
#include "host/objects/Classes.h"

namespace kel {

int TEnumInfo::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < Names.size(); ++i)
    if (SameText(Names[i], name)) return static_cast<int>(i);
  return -1;
}

std::string TEnumInfo::NameOf(int64_t ordinal) const {
  if (ordinal >= 0 && static_cast<size_t>(ordinal) < Names.size()) return Names[static_cast<size_t>(ordinal)];
  // An ordinal outside the names shows as its number: 5 in a three-name enumeration gives "5".
  return std::to_string(ordinal);
}

std::string JsonQuote(const std::string& bytes) {
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const size_t n = Utf8SequenceLength(bytes, i);
    if (n > 1) {
      out.append(bytes, i, n);  // valid UTF-8 is written as it is
      i += n;
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          // A byte that is not UTF-8 becomes the lone surrogate U+DC80 + (byte - 0x80), which
          // nothing valid can produce: a reader maps it back to the byte (surrogate escape).
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c < 0x80 ? c : 0xDC00 + c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string detail::EventArgJson(const TObject* value) {
  if (!value) return "null";
  // Only a named component shows by its name; an unnamed one falls back to its class name, like
  // any other object.
  if (auto* c = dynamic_cast<const TComponent*>(value); c && !c->Name().empty()) return JsonQuote(c->Name());
  return JsonQuote(value->ClassName());
}

bool TPropInfo::IsStored(const TObject& obj) const {
  // A false StoredFlag wins over StoredFn, which otherwise decides for each object.
  if (!StoredFlag) return false;
  return StoredFn ? StoredFn(obj) : true;
}

bool TPropInfo::IsComponentRef() const {
  return Kind == TTypeKind::Class && PropClass && PropClass->InheritsFrom(TComponent::StaticClass());
}

bool TPropInfo::IsDefault(const TObject& obj) const {
  switch (Kind) {
    case TTypeKind::Integer:
    case TTypeKind::Char:
    case TTypeKind::Boolean:
    case TTypeKind::Enumeration:
    case TTypeKind::Set:
      // An ordinal without a declared default is always written.
      return OrdDefault && GetOrd(obj) == *OrdDefault;
    case TTypeKind::Float:
      // The kinds that are not ordinals have fixed defaults: 0.0, the empty string, no object and
      // no handler.
      return GetFloat(obj) == 0.0;
    case TTypeKind::String:
      return GetStr(obj).empty();
    case TTypeKind::Class:
      return GetObj(obj) == nullptr;
    case TTypeKind::Method:
      return !IsAssigned(obj);
  }
  return false;
}

TClassInfo::TClassInfo(std::string name, const TClassInfo* parent, Factory create, std::vector<TPropInfo> props)
    : FName(std::move(name)), FParent(parent), FCreate(std::move(create)), FOwn(std::move(props)) {
  // FAll starts as the parent's list in the parent's order and then points into FOwn, so FOwn must
  // not be resized after construction.
  if (FParent) FAll = FParent->Properties();
  for (auto& p : FOwn) {
    // A redeclaration in a descendant replaces the inherited entry in place.
    auto same = std::find_if(FAll.begin(), FAll.end(), [&](const TPropInfo* q) { return SameText(q->Name, p.Name); });
    if (same != FAll.end())
      *same = &p;
    else
      FAll.push_back(&p);
  }
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
  for (const TClassInfo* c = this; c; c = c->FParent)
    if (c == &other) return true;
  return false;
}

const TPropInfo* TClassInfo::FindProperty(const std::string& name) const {
  for (const TPropInfo* p : FAll)
    if (SameText(p->Name, name)) return p;
  return nullptr;
}

TObject* TClassInfo::Create(TComponent* owner) const {
  // FactoryOf leaves no factory for abstract classes or for those that can be built neither from
  // an owner nor by default.
  if (!FCreate) throw EComponentError("cannot create an instance of " + FName);
  return FCreate(owner);
}

namespace {
struct TRegistered {
  const TClassInfo* Info = nullptr;
  const TClassInfo& (*Describe)() = nullptr;  // until Info is built

  const TClassInfo* Get(const std::string& key);
};
std::map<std::string, TRegistered>& Registry() {
  static std::map<std::string, TRegistered> registry;
  return registry;
}
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The describe function runs on the first Get that finds the entry unbuilt. A name that differs
// from the key other than in case throws EComponentError and leaves the entry unbuilt.
const TClassInfo* TRegistered::Get(const std::string& key) {
  if (!Info) {
    const TClassInfo& built = Describe();
    if (Lower(built.Name()) != key) throw EComponentError("class " + key + " was registered as " + built.Name());
    Info = &built;
    Describe = nullptr;
  }
  return Info;
}
}  // namespace

void RegisterClass(const TClassInfo& info) { Registry()[Lower(info.Name())] = {&info, nullptr}; }

void RegisterClass(const std::string& name, const TClassInfo& (*describe)()) {
  TRegistered& entry = Registry()[Lower(name)];
  // An entry already built keeps its TClassInfo; an unbuilt one takes the newest describe
  // function.
  if (!entry.Info) entry.Describe = describe;
}

const TClassInfo* FindClass(const std::string& name) {
  auto it = Registry().find(Lower(name));
  // The lookup may build the class, so it can throw from Get.
  return it == Registry().end() ? nullptr : it->second.Get(it->first);
}

std::vector<const TClassInfo*> RegisteredClasses() {
  std::vector<const TClassInfo*> out;
  for (auto& [key, entry] : Registry()) out.push_back(entry.Get(key));
  // Every registered class is built here, and the result is sorted by exact name, where upper-case
  // letters come before lower-case ones.
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->Name() < b->Name(); });
  return out;
}

}  // namespace kel
