/*
 * Keeps the registry of database drivers and picks one for each database name, lets the host
 * replace how drivers wait on a server socket, and hides passwords in database names before they
 * reach messages. Names holding "://" are read as URIs and all others as space-separated keyword
 * lists. Masking a name and collecting its passwords to scrub messages both start from the same
 * parsers, so they agree on where a password lies.
 */
#include "host/data/DBDriver.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "host/base/Exceptions.h"

namespace kel {

namespace {
// A function-local static is built on first call, so a driver registering itself from another
// file's static initializer finds the list already constructed.
std::vector<std::shared_ptr<TDBDriver>>& Drivers() {
  static std::vector<std::shared_ptr<TDBDriver>> drivers;
  return drivers;
}
}  // namespace

bool SocketReady(int socket, bool forWriting, std::chrono::milliseconds timeout) {
  pollfd p{socket, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
  // Clamped to 0 through 1,000,000 ms because poll takes an int, and a negative timeout would make
  // poll wait without end.
  const int ms = static_cast<int>(std::clamp<int64_t>(timeout.count(), 0, 1000 * 1000));
  int n;
  do n = ::poll(&p, 1, ms);
  while (n < 0 && errno == EINTR);
  return n != 0;  // an error is "ready" too: the driver's next call reports it
}

namespace {
TDBWait BlockingWait(int socket, bool forWriting, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // Rounded up so a remainder under a millisecond still polls once instead of counting as no
    // time left; 0.4 ms left gives a 1 ms poll, and only the next turn times out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return TDBWait::TimedOut;
    if (SocketReady(socket, forWriting, left)) return TDBWait::Ready;
  }
}
TDBWaiter& Waiter() {
  // Starts as the blocking wait; SetDatabaseWaiter replaces it for every later WaitForDatabase
  // call.
  static TDBWaiter waiter = &BlockingWait;
  return waiter;
}
}  // namespace

// Null restores the blocking wait, so Waiter() never holds a null pointer to call.
void SetDatabaseWaiter(TDBWaiter waiter) { Waiter() = waiter ? waiter : &BlockingWait; }

TDBWait WaitForDatabase(int socket, bool forWriting, std::chrono::steady_clock::time_point deadline) {
  return Waiter()(socket, forWriting, deadline);
}

namespace {

bool IsUriName(const std::string& name) { return name.find("://") != std::string::npos; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Invalid or truncated escapes stay as written: "a%4" and "a%zz" come out unchanged, while "p%40x"
// becomes "p@x".
std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const int hi = s[i] == '%' && i + 2 < s.size() ? HexDigit(s[i + 1]) : -1;
    const int lo = hi >= 0 ? HexDigit(s[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo), i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// One "keyword = value" of a keyword list: where it starts and ends, the keyword, the value as
// written (quotes and all) and as meant.
struct TKeywordValue {
  size_t Begin, End;
  std::string Keyword, Written, Value;
};

// For "host=h password='a b' user=u" it gives three entries, the password's Written being "'a b'"
// and its Value "a b". A backslash takes the next character literally inside and outside quotes,
// and an unclosed quote runs to the end.
std::vector<TKeywordValue> KeywordValues(const std::string& s) {
  std::vector<TKeywordValue> out;
  size_t i = 0;
  auto blanks = [&] {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  };
  for (;;) {
    blanks();
    if (i >= s.size()) return out;
    TKeywordValue kv;
    kv.Begin = i;
    while (i < s.size() && s[i] != '=' && !std::isspace(static_cast<unsigned char>(s[i]))) kv.Keyword += s[i++];
    blanks();
    if (i >= s.size() || s[i] != '=') {
      kv.End = i;
      out.push_back(kv);  // a word without a value: the rest is no keyword list
      return out;
    }
    ++i;
    blanks();
    const size_t valueAt = i;
    if (i < s.size() && s[i] == '\'') {
      for (++i; i < s.size() && s[i] != '\''; ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        kv.Value += s[i];
      }
      if (i < s.size()) ++i;
    } else {
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        kv.Value += s[i++];
      }
    }
    kv.Written = s.substr(valueAt, i - valueAt);
    kv.End = i;
    out.push_back(kv);
  }
}

// The password of a URI: between the user's ':' and the '@' of the authority, and a
// "password" query parameter. Positions of what is written, in `s`.
std::vector<std::pair<size_t, size_t>> UriPasswords(const std::string& s) {
  std::vector<std::pair<size_t, size_t>> out;
  // Both callers check IsUriName first, so find never answers npos here.
  const size_t start = s.find("://") + 3;
  // The user information ends at the last '@' before the path (a password may hold '/').
  size_t at = std::string::npos;
  for (size_t i = start; i < s.size() && s[i] != '?'; ++i)
    if (s[i] == '@') at = i;
  if (at != std::string::npos) {
    // The first ':' after the scheme separates user from password; a ':' after the '@', as in
    // "u@h:5432", belongs to the port and is ignored.
    const size_t colon = s.find(':', start);
    if (colon < at) out.emplace_back(colon + 1, at);
  }
  // Each '?' or '&' starts a parameter; only one named exactly "password" with an '=' counts, its
  // value running to the next '&' or the end.
  for (size_t q = s.find('?', start); q != std::string::npos && q < s.size(); q = s.find('&', q + 1)) {
    const size_t name = q + 1, eq = s.find('=', name), end = std::min(s.find('&', name), s.size());
    if (eq < end && s.compare(name, eq - name, "password") == 0) out.emplace_back(eq + 1, end);
  }
  return out;
}

}  // namespace

std::vector<std::string> PasswordsOf(const std::string& name) {
  std::vector<std::string> out;
  auto add = [&](const std::string& p) {
    if (!p.empty()) out.push_back(p);
  };
  if (IsUriName(name)) {
    // The written form and, when it differs, the percent-decoded form are both collected, so a
    // message quoting either gets masked.
    for (auto [from, to] : UriPasswords(name)) {
      add(name.substr(from, to - from));
      if (PercentDecoded(name.substr(from, to - from)) != name.substr(from, to - from))
        add(PercentDecoded(name.substr(from, to - from)));
    }
  } else {
    for (const TKeywordValue& kv : KeywordValues(name))
      if (kv.Keyword == "password") add(kv.Written), add(kv.Value);
  }
  return out;
}

std::string DatabaseNameForMessages(const std::string& name) {
  if (IsUriName(name)) {
    std::string out = name;
    const auto spans = UriPasswords(name);
    // Spans are erased from last to first so the positions of earlier spans stay valid.
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
      // "user:password@" becomes "user@"; "password=x" in the query becomes "password=".
      const bool query = it->first > 0 && name[it->first - 1] == '=';
      out.erase(it->first - (query ? 0 : 1), it->second - it->first + (query ? 0 : 1));
    }
    return out;
  }
  if (name.find('=') == std::string::npos) return name;  // a file path
  std::string out;
  for (const TKeywordValue& kv : KeywordValues(name)) {
    // Every other part is copied as written, and the parts are joined by single spaces.
    if (kv.Keyword == "password") continue;
    out += (out.empty() ? "" : " ") + name.substr(kv.Begin, kv.End - kv.Begin);
  }
  return out;
}

std::string WithoutPasswords(std::string message, const std::string& name) {
  for (const std::string& p : PasswordsOf(name))
    for (size_t at = message.find(p); at != std::string::npos; at = message.find(p, at + 8))
      message.replace(at, p.size(), "(secret)");
  return message;
}

void RegisterDatabaseDriver(std::shared_ptr<TDBDriver> driver) {
  // A driver with the same name keeps its place in the list, which decides ties in
  // ConnectDatabase.
  for (auto& d : Drivers())
    if (d->Name() == driver->Name()) {
      d = std::move(driver);
      return;
    }
  Drivers().push_back(std::move(driver));
}

std::vector<std::string> DatabaseDriverNames() {
  std::vector<std::string> names;
  for (auto& d : Drivers()) names.push_back(d->Name());
  return names;
}

std::unique_ptr<TDBConnection> ConnectDatabase(const std::string& DatabaseName) {
  TDBDriver* best = nullptr;
  int bestClaim = 0;
  for (auto& d : Drivers())
    if (int claim = d->Claims(DatabaseName); claim > bestClaim) best = d.get(), bestClaim = claim;
  if (!best) {
    if (Drivers().empty()) throw EDatabaseError("No database driver is installed");
    // The name goes through DatabaseNameForMessages so the message shows no password.
    throw EDatabaseError("The database name '" + DatabaseNameForMessages(DatabaseName) +
                         "' is neither a database file nor a connection string that a driver understands");
  }
  return best->Connect(DatabaseName);
}

}  // namespace kel
