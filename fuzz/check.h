// FUZZ_CHECK stops the run when a property of the code under test fails, so
// libFuzzer records the input as a crash. It is for the targets' own checks
// of the code's promises (a reply always parses, a written file reads back),
// never for rejecting inputs.
#ifndef ZENK_FUZZ_CHECK_H_
#define ZENK_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                      \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__,   \
                   #condition);                                                    \
      std::abort();                                                                \
    }                                                                              \
  } while (false)

#endif  // ZENK_FUZZ_CHECK_H_
