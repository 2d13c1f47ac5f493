#include <crypt.h>
#include <dlfcn.h>

#include <memory>

#include "host/base/Modules.h"
#include "login/KELTDBPasswordDlg.h"

namespace kel {

namespace {
using TCryptR = char* (*)(const char*, const char*, struct crypt_data*);

// libcrypt is loaded the first time a hash is checked, not by every program that links the
// library: one that only asks for a password never maps it.
TCryptR CryptR() {
  static const TCryptR fn = [] {
    void* lib = dlopen("libcrypt.so.1", RTLD_NOW | RTLD_LOCAL);
    void* sym = lib ? dlsym(lib, "crypt_r") : nullptr;
    if (!sym) {
      const char* why = dlerror();
      throw EModuleNotFound(std::string("password hashes cannot be checked: libcrypt.so.1 (package libcrypt1) ") +
                            (why ? why : "is not loadable"));
    }
    return reinterpret_cast<TCryptR>(sym);
  }();
  return fn;
}
}  // namespace

bool CryptMatches(const std::string& password, const std::string& hash) {
  // crypt(3) reads C strings: a NUL byte inside either would silently shorten it.
  if (hash.empty() || password.find('\0') != std::string::npos || hash.find('\0') != std::string::npos) return false;
  const TCryptR cryptR = CryptR();
  auto data = std::make_unique<crypt_data>();  // about 32 KB: not for the stack
  const char* result = cryptR(password.c_str(), hash.c_str(), data.get());
  // A failure gives null or a string starting with '*', which no valid hash does.
  const bool match = result && result[0] != '*' && SecretEquals(result, hash);
  // The work area holds material derived from the password.
  volatile char* p = reinterpret_cast<char*>(data.get());
  for (size_t i = 0; i < sizeof(crypt_data); ++i) p[i] = 0;
  return match;
}

}  // namespace kel
