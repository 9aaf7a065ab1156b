// A check of an invariant whose breach would corrupt output: unlike assert,
// it stays in the optimised build. It is for the code's own promises (sizes
// that the caller computed, tables that must agree), never for outside
// input: nothing a request, a file or a peer sends may reach a failing check,
// which ends the process.
#ifndef ZENK_COMMON_PLATFORM_INVARIANT_H_
#define ZENK_COMMON_PLATFORM_INVARIANT_H_

#include <cstdio>
#include <cstdlib>

namespace zenk::platform {

// Writes "invariant broken at FILE:LINE: CONDITION" to standard error and
// ends the process abnormally. Header-only, so that every library, down to
// the codecs, can use it without linking the platform layer.
[[noreturn]] inline void invariant_broken(const char* file, int line,
                                          const char* condition) noexcept {
  std::fprintf(stderr, "invariant broken at %s:%d: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace zenk::platform

// ZENK_INVARIANT(condition): ends the process with a message unless
// `condition` holds, in every build.
#define ZENK_INVARIANT(condition)                                              \
  ((condition) ? static_cast<void>(0)                                          \
               : ::zenk::platform::invariant_broken(__FILE__, __LINE__, #condition))

#endif  // ZENK_COMMON_PLATFORM_INVARIANT_H_
