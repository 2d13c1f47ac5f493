#include "apps/keldialogs/Secrets.h"

#include <algorithm>

#include "host/Classes.h"
#include "host/TypeInfo.h"

namespace kel::app {

namespace {

// Secret strings of `obj` and of the objects nested in it (not of components it refers to).
void Collect(const TObject& obj, std::vector<std::string>& out, int depth) {
  if (depth > 8) return;
  for (const TPropInfo* p : obj.ClassType().Properties()) {
    if (p->SecretFlag && p->Kind == TTypeKind::String) {
      const std::string value = p->GetStr(obj);
      if (!value.empty()) out.push_back(JsonQuote(value));
    } else if (p->Kind == TTypeKind::Class && !p->IsComponentRef()) {
      if (const TObject* nested = p->GetObj(obj)) Collect(*nested, out, depth + 1);
    }
  }
}

}  // namespace

bool TSecrets::Masks(const TPropInfo& prop) const { return prop.SecretFlag && !FShow; }

std::vector<std::string> TSecrets::CurrentJson() const {
  std::vector<std::string> out;
  Collect(FSubject, out, 0);
  return out;
}

std::string TSecrets::Value(const std::string& json) const {
  if (FShow || json.empty() || json.front() != '"') return json;
  const auto secrets = CurrentJson();
  return std::find(secrets.begin(), secrets.end(), json) != secrets.end() ? kMaskedJson : json;
}

}  // namespace kel::app
