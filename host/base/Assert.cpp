/*
 * Prints a broken invariant's place and condition to standard error, then aborts the process.
 */
#include "host/base/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace kel::detail {

void AssertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::abort();
}

}  // namespace kel::detail
