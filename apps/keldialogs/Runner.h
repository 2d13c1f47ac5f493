// The command-line runner: runs any dialog component with properties from the command line or a
// form file and input from a script, and prints what happened as JSON lines.
#pragma once
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "apps/keldialogs/Console.h"

namespace kel {
class TObject;
}

namespace kel::app {

class TSecrets;

// A mistake in the command line: told on the error stream, with the usage status.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bytes of a file named on the command line, or of standard input for "-"; UsageError when
// it cannot be read.
std::string ReadInput(const std::string& path);

// The PROP=VALUE of a --set, split at its first '='.
std::pair<std::string, std::string> ParseSetting(const std::string& kv);

// Sets one --set value on `obj` as a form file reads it, with the command line's conveniences
// (bare words for strings). A value that does not parse is reported against the --set that gave
// it, with its column within the value (a secret value is not repeated): UsageError.
void ApplySetting(TObject& obj, const std::string& prop, const std::string& value);

// The name the designer gives the first component of a class: PasswordDlg for TKELPasswordDlg.
std::string ComponentBaseName(const std::string& className);

// Exit statuses.
constexpr int ExitTrue = 0, ExitFalse = 1, ExitUsage = 2, ExitException = 3;

// Runs a dialog, printing its events and result a line at a time on `out` and failures on `err`.
int RunCommand(const std::vector<std::string>& args, const TLineSink& out, const TLineSink& err);
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int SaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int ListCommand(std::ostream& out);

// Prints one JSON line for each event the component raises from now on (secret values masked
// when `secrets` is given). Events whose handler would change what the component does are left
// unassigned unless named in `handles`.
void PrintEvents(TObject& component, const TLineSink& out, const TSecrets* secrets = nullptr,
                 const std::vector<std::string>& handles = {});

// JSON of every published property of `obj` (events left out; nested objects as objects), with
// the values of secret properties masked when `secrets` is given and does not show them.
std::string PropertiesJson(const TObject& obj, const TSecrets* secrets = nullptr);

}  // namespace kel::app
