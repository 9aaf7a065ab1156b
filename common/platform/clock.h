// Wall-clock time in whole seconds.
#ifndef ZENK_COMMON_PLATFORM_CLOCK_H_
#define ZENK_COMMON_PLATFORM_CLOCK_H_

#include <cstdint>

namespace zenk::platform {

// Whole seconds since 1970-01-01 UTC; a clock set before 1970 gives 0.
std::uint64_t unix_now() noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_CLOCK_H_
