// Stand-in for SetPropertyText until the form-file reader lands in the host: it handles the
// property kinds the tour sets (strings, integers and colours, characters, booleans,
// enumerations, dotted paths into nested objects). To be replaced by the host's reader; it is
// weak, so that the real definition wins as soon as it is linked in.
#include <cstdlib>

#include "host/FormFiles.h"
#include "host/TypeInfo.h"

namespace kel {

[[gnu::weak]] void SetPropertyText(TObject& obj, const std::string& path, const std::string& valueText) {
  TObject* target = &obj;
  std::string name = path;
  for (size_t dot; (dot = name.find('.')) != std::string::npos; name = name.substr(dot + 1)) {
    const TPropInfo* p = target->ClassType().FindProperty(name.substr(0, dot));
    if (!p || p->Kind != TTypeKind::Class || !p->GetObj(*target))
      throw EPropertyError(obj.ClassName() + " has no object property " + name.substr(0, dot));
    target = p->GetObj(*target);
  }
  const TPropInfo* p = target->ClassType().FindProperty(name);
  if (!p) throw EPropertyError(target->ClassName() + " has no property " + name);
  auto bad = [&] { return EFormFileError("invalid value for " + path + ": " + valueText, 1, 1); };
  switch (p->Kind) {
    case TTypeKind::String:
      return p->SetStr(*target, valueText);
    case TTypeKind::Char:
      if (valueText.size() != 1) throw bad();
      return p->SetOrd(*target, static_cast<unsigned char>(valueText[0]));
    case TTypeKind::Boolean:
      if (SameText(valueText, "True")) return p->SetOrd(*target, 1);
      if (SameText(valueText, "False")) return p->SetOrd(*target, 0);
      throw bad();
    case TTypeKind::Enumeration: {
      const int i = p->Enum->IndexOf(valueText);
      if (i < 0) throw bad();
      return p->SetOrd(*target, i);
    }
    case TTypeKind::Integer: {
      int64_t v = 0;
      if (p->Idents && p->Idents->ValueOf(valueText, v)) return p->SetOrd(*target, v);
      char* end = nullptr;
      v = std::strtoll(valueText.c_str(), &end, 0);
      if (valueText.empty() || *end) throw bad();
      return p->SetOrd(*target, v);
    }
    default:
      throw EPropertyError(path + " cannot be set from text here");
  }
}

}  // namespace kel
