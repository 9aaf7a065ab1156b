// Wall-clock time in whole seconds, behind one seam that tests can replace.
#ifndef ZENK_COMMON_PLATFORM_CLOCK_H_
#define ZENK_COMMON_PLATFORM_CLOCK_H_

#include <cstdint>

namespace zenk::platform {

// Whole seconds since 1970-01-01 UTC from the system clock; a clock set
// before 1970 gives 0.
std::uint64_t unix_now() noexcept;

// "now" as every time-dependent rule sees it: the system clock, unless a
// test has installed its own clock.
std::uint64_t now() noexcept;

// Installs `clock` as the source of now(), or the system clock again when it
// is null. Reached only from tests, through the static libraries; the shared
// library exports nothing but its call interface.
using ClockFunction = std::uint64_t (*)() noexcept;
void set_clock_for_testing(ClockFunction clock) noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_CLOCK_H_
