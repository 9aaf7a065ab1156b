#include "common/platform/processors.h"

#include <windows.h>

namespace zenk::platform {

unsigned logical_processor_count() noexcept {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  return static_cast<unsigned>(info.dwNumberOfProcessors);
}

}  // namespace zenk::platform
