// Parts of the library that pull in many shared libraries of their own (the PostgreSQL client,
// Qt print support) are modules: shared objects loaded the first time a program needs them, so
// that a program that never does (one that only asks for a password) never loads them.
//
// A module lies in the library's own folder beside the library (lib/keldialogs<version>/NAME.so),
// found from where this library was loaded, not through the library search path, so an
// installed tree works from any prefix and the build tree works uninstalled. A static build
// links its modules in instead; they make themselves known with RegisterLinkedModule.
#pragma once
#include <string>

#include "host/base/Exceptions.h"

namespace kel {

// What a module hands out: a pointer whose type the module and its one caller agree on. A
// shared module exports it as the C function `kel_module`.
using TModuleEntry = const void* (*)();

// A module that is not there, or not loadable (a library it needs is missing). The message
// names the module's file and the package that installs it.
KEL_EXCEPTION(EModuleNotFound, Exception);

struct TModuleInfo {
  std::string Name;     // the file name without ".so", e.g. "keldialogs_postgres"
  std::string What;     // for messages: "The PostgreSQL driver"
  std::string Package;  // the Debian package that installs it
};

// Called from a static initialiser of a module linked into the program. Returns true.
bool RegisterLinkedModule(const char* name, TModuleEntry entry);

// The module's entry: the linked one, else that of the shared module, loaded once and kept for
// the life of the process. EModuleNotFound when neither is there.
TModuleEntry LoadModule(const TModuleInfo& wanted);

// The folder shared modules are looked for in.
std::string ModuleFolder();

}  // namespace kel
