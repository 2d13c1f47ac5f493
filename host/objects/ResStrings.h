// Resource strings: texts looked up by numeric identifier at the moment they are used. A
// language module (a catalog file of "identifier text" lines) replaces texts by identifier.
#pragma once
#include <initializer_list>
#include <map>
#include <span>
#include <string>

namespace kel {

// One entry of a module's string table: its identifier and the built-in text.
struct TResStringRec {
  int Identifier;
  const char* Text;
};

// The current text of an entry: from the language module when it has the identifier, else the
// built-in text. An identifier unknown to both gives an empty string.
std::string LoadResString(const TResStringRec& rec);
std::string LoadResString(int identifier);
// Makes a module's table known, so that its entries can also be read by identifier alone.
void RegisterResStrings(std::span<const TResStringRec> table);
void RegisterResStrings(std::initializer_list<TResStringRec> table);

// Parses a catalog: one entry a line, `IDENTIFIER "TEXT"` (C escapes \" \\ \n \t \xHH);
// blank lines and lines starting with '#' are skipped. Throws EInOutError with the line.
std::map<int, std::string> ParseCatalog(const std::string& text);
// Makes `path` the language module (replacing any); EInOutError when it cannot be read.
void LoadLanguageModule(const std::string& path);
void UnloadLanguageModule();
const std::string& LanguageModulePath();

// Looks beside `modulePath` (the library's file, or the program's when linked in) for
// <stem>.<language>.strings, trying the user's language from LC_ALL, LC_MESSAGES and LANG in
// turn, first in full (de_AT) and then the language alone (de). Returns "" when none exists.
std::string FindLanguageModule(const std::string& modulePath);
// Done once, on the first lookup: loads the module that FindLanguageModule finds for this library.
void InitLanguageModule();

}  // namespace kel
