/*
 * Keeps a process-wide table from module name to entry function, guarded by a mutex. Linked
 * modules enter themselves during static initialisation. LoadModule answers from the table where
 * it can; otherwise it opens NAME.so from ModuleFolder, looks up kel_module and caches the result,
 * so each module is opened at most once.
 */
#include "host/base/Modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace kel {

namespace {

struct TModuleTable {
  std::mutex Lock;
  std::map<std::string, TModuleEntry> Entries;
};

TModuleTable& Modules() {
  // A function-local static is built on first use, so modules registering from their own static
  // initialisers find it ready whatever the order of initialisation.
  static TModuleTable table;
  return table;
}

}  // namespace

bool RegisterLinkedModule(const char* name, TModuleEntry entry) {
  TModuleTable& t = Modules();
  std::lock_guard<std::mutex> hold(t.Lock);
  // A second registration under the same name replaces the first.
  t.Entries[name] = entry;
  return true;
}

std::string ModuleFolder() {
  // The file this function was loaded from: the host's shared library, or the program itself
  // when it links the static one.
  Dl_info info{};
  std::string self;
  if (::dladdr(reinterpret_cast<const void*>(&ModuleFolder), &info) && info.dli_fname) self = info.dli_fname;
  const size_t slash = self.rfind('/');
  // When the path has no slash, the current folder is used.
  const std::string folder = slash == std::string::npos ? "." : self.substr(0, slash);
  return folder + "/" KEL_MODULE_FOLDER;
}

TModuleEntry LoadModule(const TModuleInfo& wanted) {
  TModuleTable& t = Modules();
  std::lock_guard<std::mutex> hold(t.Lock);
  if (auto known = t.Entries.find(wanted.Name); known != t.Entries.end()) return known->second;

  const std::string path = ModuleFolder() + "/" + wanted.Name + ".so";
  const std::string install = " (install the package " + wanted.Package + ")";
  // Never closed: what it made (drivers, jobs) may live until the process ends.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    // Tells a missing file apart from one that exists but fails to load, for example because a
    // library it needs is absent.
    if (::access(path.c_str(), F_OK) != 0)
      throw EModuleNotFound(wanted.What + " is not installed: there is no " + path + install);
    throw EModuleNotFound(wanted.What + " could not be loaded from " + path + ": " + (why ? why : "unknown error") +
                          install);
  }
  auto entry = reinterpret_cast<TModuleEntry>(::dlsym(handle, "kel_module"));
  if (!entry) throw EModuleNotFound(wanted.What + " in " + path + " is not a module of this library" + install);
  t.Entries[wanted.Name] = entry;
  return entry;
}

}  // namespace kel
