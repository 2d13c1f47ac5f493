#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>

#include "host/base/Utf8.h"
#include "host/formfiles/FormFileProperties.h"
#include "host/formfiles/FormFiles.h"
#include "host/graphics/Graphics.h"
#include "host/objects/Strings.h"

namespace kel {

using formfile::kMaxObjectDepth;
using formfile::kMaxPathDepth;

namespace {

// Whether the character of `n` bytes at `i` can stand in a quoted string as it is: printable
// ASCII and valid UTF-8 text, so a file reads well in an editor and a diff; control characters
// (C0, DEL, C1) and bytes that are not UTF-8 are written as #codes, one a byte.
bool Printable(const std::string& s, size_t i, size_t n) {
  if (n == 0) return false;
  if (n == 1) return static_cast<unsigned char>(s[i]) >= 32 && static_cast<unsigned char>(s[i]) != 127;
  const char32_t c = Utf8Decode(s, i);
  return !(c >= 0x80 && c < 0xA0);
}

std::string QuoteString(const std::string& s) {
  if (s.empty()) return "''";
  std::string out;
  bool open = false;
  for (size_t i = 0; i < s.size();) {
    const size_t n = Utf8SequenceLength(s, i);
    if (Printable(s, i, n)) {
      if (!open) out += '\'', open = true;
      out.append(s, i, n);
      if (s[i] == '\'') out += '\'';
      i += n;
    } else {
      if (open) out += '\'', open = false;
      out += "#" + std::to_string(static_cast<unsigned char>(s[i]));
      ++i;
    }
  }
  if (open) out += '\'';
  return out;
}

std::string FloatText(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  char buf[32];  // the shortest form of any double fits
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string SetText(const TEnumInfo& info, uint64_t bits) {
  std::string out = "[";
  for (unsigned i = 0; i < 64; ++i)
    if ((bits >> i) & 1u) out += (out.size() > 1 ? ", " : "") + info.NameOf(i);
  return out + "]";
}

// Short data on one line; longer data (where there is an indent) as lines of 32 bytes below the name.
std::string HexBlock(const std::vector<uint8_t>& bytes, const std::string& indent) {
  static const char kHex[] = "0123456789ABCDEF";
  const bool split = bytes.size() > 32 && !indent.empty();
  std::string out = "{";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (split && i % 32 == 0) out += "\n" + indent;
    out += kHex[bytes[i] >> 4], out += kHex[bytes[i] & 15];
  }
  return out + "}";
}

std::vector<uint8_t> PictureBytes(const TPicture& picture) {
  std::vector<uint8_t> out;
  const TGraphic* g = picture.Graphic();
  if (!g) return out;
  const std::string& name = g->ClassName();
  out.push_back(static_cast<uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  auto data = g->SaveToBytes();
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::string ListText(const TStrings& list, const std::string& indent) {
  std::string out = "(";
  for (int i = 0; i < list.Count(); ++i) {
    if (!indent.empty())
      out += "\n" + indent;
    else if (i > 0)
      out += " ";
    out += QuoteString(list.Strings(i));
  }
  return out + ")";
}

// The text of an ordinal, string or float property (not class-typed, not an event).
std::string SimpleValueText(const TObject& obj, const TPropInfo& p) {
  switch (p.Kind) {
    case TTypeKind::Integer: {
      int64_t v = p.GetOrd(obj);
      if (p.Idents) {
        if (const std::string* name = p.Idents->NameOf(v)) return *name;
        // An unnamed colour reads best as its $00BBGGRR pattern.
        if (v >= INT32_MIN && v <= INT32_MAX) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(static_cast<uint32_t>(v)));
          return buf;
        }
      }
      return std::to_string(v);
    }
    case TTypeKind::Char:
      return QuoteString(std::string(1, static_cast<char>(p.GetOrd(obj))));
    case TTypeKind::Boolean:
      return p.GetOrd(obj) ? "True" : "False";
    case TTypeKind::Enumeration:
      return p.Enum->NameOf(p.GetOrd(obj));
    case TTypeKind::Set:
      return SetText(*p.Enum, static_cast<uint64_t>(p.GetOrd(obj)));
    case TTypeKind::Float:
      return FloatText(p.GetFloat(obj));
    case TTypeKind::String:
      return QuoteString(p.GetStr(obj));
    case TTypeKind::Class:
    case TTypeKind::Method:
      break;
  }
  return "";
}

class TComponentWriter {
 public:
  std::string Out;

  // `root` is the component being written: it lists what it owns, and a child within another
  // (a menu item in its menu) is written inside its parent's block.
  void Object(const TComponent& c, const TComponent& root, int level) {
    const std::string ind(static_cast<size_t>(level) * 2, ' ');
    Out += ind + "object " + (c.Name().empty() ? "" : c.Name() + ": ") + c.ClassName() + "\n";
    Properties(c, Fresh(c), "", level + 1, 0);
    std::vector<const TComponent*> children;
    c.GetChildren([&](TComponent* child) { children.push_back(child); }, &root);
    for (const TComponent* child : children) {
      // A parent chain deeper than a reader takes is cut here rather than written unreadable.
      if (level + 1 >= kMaxObjectDepth) break;
      Object(*child, root, level + 1);
    }
    Out += ind + "end\n";
  }

 private:
  void Line(int level, const std::string& name, const std::string& value) {
    Out += std::string(static_cast<size_t>(level) * 2, ' ') + name + " = " + value + "\n";
  }

  // What a reader starts from: a new component of the class (null when none can be made).
  const TObject* Fresh(const TComponent& c) {
    auto [it, added] = FFresh.try_emplace(&c.ClassType());
    if (added && c.ClassType().CanCreate()) {
      try {
        it->second.reset(c.ClassType().Create(nullptr));
      } catch (const std::exception&) {
        // Then only the declared defaults decide.
      }
    }
    return it->second.get();
  }

  static bool SameValue(const TPropInfo& p, const TObject& a, const TObject& b) {
    switch (p.Kind) {
      case TTypeKind::Float: {
        const double x = p.GetFloat(a), y = p.GetFloat(b);
        return x == y || (std::isnan(x) && std::isnan(y));
      }
      case TTypeKind::String:
        return p.GetStr(a) == p.GetStr(b);
      default:
        return p.GetOrd(a) == p.GetOrd(b);
    }
  }

  // `fresh` is the same object in a new component, so that a value equal to the declared default
  // is still written where the constructor gives another (a caption cleared, a width set back to
  // 500 where the constructor gives 320): reading would otherwise bring the constructor's back.
  void Properties(const TObject& obj, const TObject* fresh, const std::string& prefix, int level, int depth) {
    for (const TPropInfo* p : obj.ClassType().Properties()) {
      if (p->Kind == TTypeKind::Method || !p->IsStored(obj)) continue;
      const std::string name = prefix + p->Name;
      if (p->Kind == TTypeKind::Class) {
        if (p->IsComponentRef()) {
          auto* ref = dynamic_cast<const TComponent*>(p->GetObj(obj));
          if (ref && !ref->Name().empty() && p->SetObj) Line(level, name, ref->Name());
        } else if (const TObject* nested = p->GetObj(obj); nested && depth < kMaxPathDepth) {
          const TObject* freshNested = fresh ? p->GetObj(*fresh) : nullptr;
          if (freshNested && &freshNested->ClassType() != &nested->ClassType()) freshNested = nullptr;
          Nested(*nested, freshNested, name, level, depth + 1);
        }
        continue;
      }
      if (p->IsDefault(obj) && (!fresh || SameValue(*p, obj, *fresh))) continue;
      // A value that could not be read back is not written.
      if ((p->Kind == TTypeKind::String && !p->SetStr) || (p->Kind == TTypeKind::Float && !p->SetFloat) ||
          (p->Kind != TTypeKind::String && p->Kind != TTypeKind::Float && !p->SetOrd))
        continue;
      Line(level, name, SimpleValueText(obj, *p));
    }
  }

  void Nested(const TObject& obj, const TObject* fresh, const std::string& name, int level, int depth) {
    const std::string inner(static_cast<size_t>(level + 1) * 2, ' ');
    // Emptied where a new component has lines or an image: written empty, () or {}.
    if (auto* list = dynamic_cast<const TStrings*>(&obj)) {
      auto* freshList = dynamic_cast<const TStrings*>(fresh);
      if (list->Count() > 0 || (freshList && freshList->Count() > 0))
        Line(level, name + ".Strings", ListText(*list, inner));
    } else if (auto* graphic = dynamic_cast<const TGraphic*>(&obj)) {
      auto* freshGraphic = dynamic_cast<const TGraphic*>(fresh);
      if (!graphic->Empty())
        Line(level, name + ".Data", HexBlock(graphic->SaveToBytes(), inner));
      else if (freshGraphic && !freshGraphic->Empty())
        Line(level, name + ".Data", "{}");
    } else if (auto* picture = dynamic_cast<const TPicture*>(&obj)) {
      auto* freshPicture = dynamic_cast<const TPicture*>(fresh);
      const auto shows = [](const TPicture* p) { return p && p->Graphic() && !p->Graphic()->Empty(); };
      if (shows(picture))
        Line(level, name + ".Data", HexBlock(PictureBytes(*picture), inner));
      else if (shows(freshPicture))
        Line(level, name + ".Data", "{}");
    }
    Properties(obj, fresh, name + ".", level, depth);
  }

  std::map<const TClassInfo*, std::unique_ptr<TObject>> FFresh;
};

}  // namespace

std::string WriteComponent(const TComponent& root) {
  TComponentWriter w;
  w.Object(root, root, 0);
  return w.Out;
}

std::string PropertyValueText(const TObject& obj, const TPropInfo& prop) {
  switch (prop.Kind) {
    case TTypeKind::Class: {
      const TObject* o = prop.GetObj(obj);
      if (!o) return "nil";
      if (prop.IsComponentRef()) {
        auto* c = dynamic_cast<const TComponent*>(o);
        return c ? c->Name() : "nil";
      }
      if (auto* list = dynamic_cast<const TStrings*>(o)) return ListText(*list, "");
      if (auto* graphic = dynamic_cast<const TGraphic*>(o)) return HexBlock(graphic->SaveToBytes(), "");
      if (auto* picture = dynamic_cast<const TPicture*>(o)) return HexBlock(PictureBytes(*picture), "");
      return "(" + o->ClassName() + ")";
    }
    case TTypeKind::Method:
      return prop.IsAssigned(obj) ? "(assigned)" : "";
    default:
      return SimpleValueText(obj, prop);
  }
}

}  // namespace kel
