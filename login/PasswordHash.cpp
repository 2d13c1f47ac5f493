#include <crypt.h>

#include <memory>

#include "login/KELTDBPasswordDlg.h"

namespace kel {

bool CryptMatches(const std::string& password, const std::string& hash) {
  // crypt(3) reads C strings: a NUL byte inside either would silently shorten it.
  if (hash.empty() || password.find('\0') != std::string::npos || hash.find('\0') != std::string::npos) return false;
  auto data = std::make_unique<crypt_data>();  // about 32 KB: not for the stack
  const char* result = crypt_r(password.c_str(), hash.c_str(), data.get());
  // A failure gives null or a string starting with '*', which no valid hash does.
  const bool match = result && result[0] != '*' && SecretEquals(result, hash);
  // The work area holds material derived from the password.
  volatile char* p = reinterpret_cast<char*>(data.get());
  for (size_t i = 0; i < sizeof(crypt_data); ++i) p[i] = 0;
  return match;
}

}  // namespace kel
