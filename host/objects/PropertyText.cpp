/*
 * Turns one published property of an object into display text by switching on the property's kind
 * and reading it through the matching getter of TPropInfo. Ordinals may be shown by name through
 * Idents or Enum; a value with no name falls back to its number.
 */
#include "host/objects/PropertyText.h"

#include <charconv>

#include "host/objects/Classes.h"

namespace kel {

std::string PropertyDisplayText(const TObject& obj, const TPropInfo& prop) {
  switch (prop.Kind) {
    case TTypeKind::Integer: {
      int64_t v = prop.GetOrd(obj);
      if (prop.Idents)
        if (const std::string* name = prop.Idents->NameOf(v)) return *name;
      return std::to_string(v);
    }
    case TTypeKind::Char:
      return std::string(1, static_cast<char>(prop.GetOrd(obj)));
    case TTypeKind::Boolean:
      return prop.GetOrd(obj) ? "True" : "False";
    case TTypeKind::Enumeration:
      return prop.Enum->NameOf(prop.GetOrd(obj));
    case TTypeKind::Set: {
      // Bit i stands for the enumeration's ordinal i: with bits 0 and 2 set and names a, b, c this
      // gives "[a,c]", and no bits set give "[]".
      auto bits = static_cast<uint64_t>(prop.GetOrd(obj));
      std::string out = "[";
      for (unsigned i = 0; i < 64; ++i)
        if ((bits >> i) & 1u) out += (out.size() > 1 ? "," : "") + prop.Enum->NameOf(i);
      return out + "]";
    }
    case TTypeKind::Float: {
      // As "%.15g" would give in the C locale: a script's expected value must not depend on
      // the decimal separator of the process locale.
      char buf[64];
      return std::string(buf,
                         std::to_chars(buf, buf + sizeof buf, prop.GetFloat(obj), std::chars_format::general, 15).ptr);
    }
    case TTypeKind::String:
      return prop.GetStr(obj);
    // A component shows by its Name, so an unnamed one gives an empty string; any other object
    // shows its class name in brackets.
    case TTypeKind::Class: {
      const TObject* o = prop.GetObj(obj);
      if (!o) return "";
      if (auto* c = dynamic_cast<const TComponent*>(o)) return c->Name();
      return "(" + o->ClassName() + ")";
    }
    case TTypeKind::Method:
      return prop.IsAssigned(obj) ? "(assigned)" : "";
  }
  return "";
}

}  // namespace kel
