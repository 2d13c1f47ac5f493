#include "apps/keldialogs/Secrets.h"

#include "host/base/SysUtils.h"
#include "host/objects/Classes.h"
#include "host/objects/TypeInfo.h"

namespace kel::app {

namespace {

// Secret strings of `obj` and of the objects nested in it (not of components it refers to), as
// they appear inside JSON strings.
void Collect(const TObject& obj, std::vector<std::string>& out, int depth) {
  if (depth > 8) return;
  for (const TPropInfo* p : obj.ClassType().Properties()) {
    if (p->SecretFlag && p->Kind == TTypeKind::String) {
      const std::string quoted = JsonQuote(p->GetStr(obj));
      if (quoted.size() > 2) out.push_back(quoted.substr(1, quoted.size() - 2));
    } else if (p->Kind == TTypeKind::Class && !p->IsComponentRef()) {
      if (const TObject* nested = p->GetObj(obj)) Collect(*nested, out, depth + 1);
    }
  }
}

// The body of one JSON string (between its quotes) with the secrets masked.
std::string MaskBody(std::string body, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    if (body == secret) return "(secret)";
    if (secret.size() < 4) continue;  // a short one would mask half of every text
    for (size_t at = body.find(secret); at != std::string::npos; at = body.find(secret, at + 8))
      body.replace(at, secret.size(), "(secret)");
  }
  return body;
}

// Secret strings of `obj` as they are, and as a message quotes them (escaped).
void CollectPlain(const TObject& obj, std::vector<std::string>& out, int depth) {
  if (depth > 8) return;
  for (const TPropInfo* p : obj.ClassType().Properties()) {
    if (p->SecretFlag && p->Kind == TTypeKind::String) {
      const std::string value = p->GetStr(obj);
      if (value.empty()) continue;
      out.push_back(value);
      if (EscapedText(value) != value) out.push_back(EscapedText(value));
    } else if (p->Kind == TTypeKind::Class && !p->IsComponentRef()) {
      if (const TObject* nested = p->GetObj(obj)) CollectPlain(*nested, out, depth + 1);
    }
  }
}

}  // namespace

std::string TSecrets::Text(const std::string& message) const {
  if (FShow) return message;
  std::vector<std::string> secrets;
  CollectPlain(FSubject, secrets, 0);
  return MaskBody(message, secrets);
}

bool TSecrets::Masks(const TPropInfo& prop) const { return prop.SecretFlag && !FShow; }

std::string TSecrets::Line(const std::string& json) const {
  if (FShow) return json;
  std::vector<std::string> secrets;
  Collect(FSubject, secrets, 0);
  if (secrets.empty()) return json;
  std::string out;
  out.reserve(json.size());
  for (size_t i = 0; i < json.size();) {
    if (json[i] != '"') {
      out += json[i++];
      continue;
    }
    size_t end = i + 1;  // the closing quote, past escaped characters
    while (end < json.size() && json[end] != '"') end += json[end] == '\\' ? 2 : 1;
    if (end >= json.size()) return out + json.substr(i);
    out += '"' + MaskBody(json.substr(i + 1, end - i - 1), secrets) + '"';
    i = end + 1;
  }
  return out;
}

}  // namespace kel::app
