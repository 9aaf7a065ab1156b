#include "common/platform/processors.h"

#include <thread>

namespace zenk::platform {

unsigned logical_processor_count() noexcept { return std::thread::hardware_concurrency(); }

}  // namespace zenk::platform
