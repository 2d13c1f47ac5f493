// KEL_ASSERT(condition): an invariant of our own code, not a check of input. Debug and sanitizer
// builds stop at a broken one with its condition and place; release builds compile it away.
// Bad input from users, files and callers raises exceptions instead, in every build.
#pragma once

#if !defined(NDEBUG) || defined(KEL_CHECKED)
#define KEL_ASSERTS_ON 1
#define KEL_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::kel::detail::AssertionFailed(#condition, __FILE__, __LINE__))
#else
#define KEL_ASSERTS_ON 0
#define KEL_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#endif

namespace kel::detail {
[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line);
}  // namespace kel::detail
