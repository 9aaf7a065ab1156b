/*
 * Reads the system clock as a 64-bit count of intervals and turns it into whole seconds since
 * 1970, dropping any fraction.
 */
#include "common/platform/clock.h"

#include <windows.h>

namespace zenk::platform {

std::uint64_t unix_now() noexcept {
  // FILETIME counts 100 ns intervals since 1601-01-01 UTC.
  constexpr std::uint64_t kIntervalsTo1970 = 116'444'736'000'000'000ULL;
  constexpr std::uint64_t kIntervalsPerSecond = 10'000'000ULL;
  FILETIME ft{};
  ::GetSystemTimePreciseAsFileTime(&ft);
  const std::uint64_t intervals =
      (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // The subtraction below is unsigned, so a clock set before 1970 would wrap to a huge time.
  if (intervals < kIntervalsTo1970) return 0;
  return (intervals - kIntervalsTo1970) / kIntervalsPerSecond;
}

}  // namespace zenk::platform
