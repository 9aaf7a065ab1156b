/*
 * Reads the realtime clock in whole seconds, giving 0 on failure or for a time before 1970.
 */
#include "common/platform/clock.h"

#include <time.h>

namespace zenk::platform {

std::uint64_t unix_now() noexcept {
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(ts.tv_sec);
}

}  // namespace zenk::platform
