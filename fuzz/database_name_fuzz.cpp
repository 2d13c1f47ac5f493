// Feeds arbitrary database names (keyword lists, URIs, paths, anything) to what takes their
// passwords out of messages. Every input must come back no longer than it went in, without a
// crash, and a message that quoted it must no longer hold its passwords once they are masked
// (those of four bytes or more that no mask "(secret)" could make up with its neighbours).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/data/DBDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  if (kel::DatabaseNameForMessages(name).size() > name.size()) std::abort();
  const std::string message = kel::WithoutPasswords("cannot connect: \"" + name + "\"", name);
  for (const std::string& password : kel::PasswordsOf(name))
    if (password.size() >= 4 && password.find_first_of("()") == std::string::npos &&
        std::string("(secret)").find(password) == std::string::npos && message.find(password) != std::string::npos)
      std::abort();
  return 0;
}
