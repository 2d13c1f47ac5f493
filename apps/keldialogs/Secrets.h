// What the runner keeps out of its output: the values of the properties declared secret
// (passwords, access codes), wherever they would show, unless --show-secrets is given.
#pragma once
#include <string>
#include <vector>

namespace kel {
class TObject;
struct TPropInfo;
}  // namespace kel

namespace kel::app {

// Printed instead of a secret value.
inline constexpr const char* kMaskedJson = "\"(secret)\"";

class TSecrets {
 public:
  // `subject` is the component being run; its secrets are read afresh at every check, since a
  // dialog may change them while it runs.
  TSecrets(const TObject& subject, bool show) : FSubject(subject), FShow(show) {}

  // Whether a property's value must be masked.
  bool Masks(const TPropInfo& prop) const;
  // A JSON line as it may be printed: every string in it that is a secret value is masked, and
  // so is a secret of four or more characters inside a longer string (a message quoting it).
  std::string Line(const std::string& json) const;
  // A plain message as it may be printed: the secrets in it masked, as written or escaped.
  std::string Text(const std::string& message) const;

 private:
  const TObject& FSubject;
  bool FShow;
};

}  // namespace kel::app
