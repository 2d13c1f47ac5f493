/*
 * Keeps two process-wide tables of resource strings: texts registered from modules' own tables,
 * and texts from a language catalog that override them by identifier. Every lookup first calls
 * InitLanguageModule, which searches once for a catalog beside the library's or program's file and
 * loads it. Calling LoadLanguageModule or UnloadLanguageModule before that keeps the search from
 * running. A catalog is parsed in full before anything is replaced.
 */
#include "host/objects/ResStrings.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/base/Exceptions.h"
#include "host/base/SysUtils.h"
#include "host/base/Utf8.h"

namespace kel {

namespace {
// initialised becomes true once a module has been searched for, loaded or unloaded, and from then
// on InitLanguageModule does nothing.
struct Tables {
  std::map<int, std::string> builtIn;
  std::map<int, std::string> language;
  std::string languagePath;
  bool initialised = false;
};
Tables& State() {
  static Tables t;
  return t;
}
}  // namespace

void RegisterResStrings(std::span<const TResStringRec> table) {
  // A later registration of the same identifier replaces the earlier text.
  for (const auto& r : table) State().builtIn[r.Identifier] = r.Text;
}

void RegisterResStrings(std::initializer_list<TResStringRec> table) {
  RegisterResStrings(std::span<const TResStringRec>(table.begin(), table.size()));
}

std::string LoadResString(int identifier) {
  InitLanguageModule();
  auto& s = State();
  if (auto it = s.language.find(identifier); it != s.language.end()) return it->second;
  if (auto it = s.builtIn.find(identifier); it != s.builtIn.end()) return it->second;
  return "";
}

std::string LoadResString(const TResStringRec& rec) {
  InitLanguageModule();
  auto& s = State();
  if (auto it = s.language.find(rec.Identifier); it != s.language.end()) return it->second;
  // Unlike the lookup by identifier, this one falls back to the record's own text, so the record
  // needs no registration.
  return rec.Text;
}

std::map<int, std::string> ParseCatalog(const std::string& text) {
  std::map<int, std::string> out;
  std::istringstream in(text);
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    auto fail = [&](const std::string& why) {
      throw EInOutError("catalog line " + std::to_string(lineNo) + ": " + why);
    };
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // A comment needs '#' as its first non-blank character, and a line holding only blanks and a
    // carriage return counts as blank.
    if (i == line.size() || line[i] == '#' || line[i] == '\r') continue;
    size_t digits = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    // Allowing at most six digits keeps std::stoi in range: "1234567" fails here, while "70000"
    // passes this check and fails on the next one.
    if (i == digits || i - digits > 6) fail("expected an identifier");
    const int id = std::stoi(line.substr(digits, i - digits));
    // String identifiers are 16-bit: a larger one is a typo that would never be looked up.
    if (id > 65535) fail("identifier " + std::to_string(id) + " is above 65535");
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size() || line[i] != '"') fail("expected a quoted text");
    const TQuotedText value = ReadQuotedText(line, i);
    if (value.Unterminated) fail("unterminated text");
    if (!value.Fault.empty()) fail(value.Fault);
    // Anything after the closing quote would be lost without a word (a second text, a stray
    // quote): refuse the line instead.
    for (i = value.End; i < line.size(); ++i)
      if (line[i] != ' ' && line[i] != '\t' && line[i] != '\r') fail("unexpected text after the closing quote");
    // A repeated identifier keeps the text from its last line.
    out[id] = value.Text;
  }
  return out;
}

void LoadLanguageModule(const std::string& path) {
  // The file is read and parsed before the state changes, so a read or parse error leaves the
  // previous module in place.
  auto table = ParseCatalog(std::string(WithoutByteOrderMark(ReadFileBytes(path))));
  State().initialised = true;
  State().language = std::move(table);
  State().languagePath = path;
}

void UnloadLanguageModule() {
  State().initialised = true;
  State().language.clear();
  State().languagePath.clear();
}

const std::string& LanguageModulePath() { return State().languagePath; }

std::string FindLanguageModule(const std::string& modulePath) {
  namespace fs = std::filesystem;
  fs::path module(modulePath);
  std::string stem = module.filename().string();
  // The stem ends at the first ".so", so "libx.so.2" gives "libx".
  if (auto so = stem.find(".so"); so != std::string::npos) stem = stem.substr(0, so);
  std::vector<std::string> languages;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    std::string lang = v;
    lang = lang.substr(0, lang.find_first_of(".@"));
    if (lang == "C" || lang == "POSIX") break;
    languages.push_back(lang);
    if (auto us = lang.find('_'); us != std::string::npos) languages.push_back(lang.substr(0, us));
    // Only the first non-empty variable is used: LANG=de_AT.UTF-8 tries "de_AT" and then "de",
    // while C or POSIX tries nothing.
    break;
  }
  for (const auto& lang : languages) {
    fs::path candidate = module.parent_path() / (stem + "." + lang + ".strings");
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  return "";
}

void InitLanguageModule() {
  if (State().initialised) return;
  // The flag is set before the search, so a missing or broken catalog is not searched for again on
  // the next lookup.
  State().initialised = true;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&InitLanguageModule), &info) || !info.dli_fname) return;
  std::string path = info.dli_fname;
  std::error_code ec;
  // A name without a slash is not a usable path, so the running program's file is taken from
  // /proc/self/exe.
  if (path.find('/') == std::string::npos) path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  std::string found = FindLanguageModule(path);
  if (found.empty()) return;
  try {
    LoadLanguageModule(found);
  } catch (const EInOutError&) {
    // A broken catalog leaves the built-in texts in place.
  }
}

}  // namespace kel
