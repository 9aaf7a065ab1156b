#include "common/platform/processors.h"

#include <windows.h>

#include <bit>

namespace zenk::platform {

unsigned logical_processor_count() noexcept {
  // The mask covers the process's processor group, the processors its
  // threads are scheduled on.
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask) != 0 &&
      process_mask != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process_mask)));
  }
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return static_cast<unsigned>(info.dwNumberOfProcessors);
}

}  // namespace zenk::platform
