#include "common/platform/processors.h"

#include <errno.h>
#include <sched.h>

#include <cstddef>
#include <thread>

namespace zenk::platform {

unsigned logical_processor_count() noexcept {
  // The mask is sized for the processors the kernel may have; a machine with
  // more than a set of this size holds says EINVAL, so grow it and ask again.
  for (std::size_t processors = 1024; processors <= (std::size_t{1} << 20); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(processors);
    CPU_ZERO_S(bytes, set);
    const int result = ::sched_getaffinity(0, bytes, set);
    const int error = errno;
    const int count = result == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (result == 0 && count > 0) return static_cast<unsigned>(count);
    if (result != 0 && error == EINVAL) continue;
    break;
  }
  return std::thread::hardware_concurrency();
}

}  // namespace zenk::platform
