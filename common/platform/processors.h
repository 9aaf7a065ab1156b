// How many logical processors the system has, for sizing worker threads.
#ifndef ZENK_COMMON_PLATFORM_PROCESSORS_H_
#define ZENK_COMMON_PLATFORM_PROCESSORS_H_

namespace zenk::platform {

// logical_processor_count returns the number of logical processors that
// the system reports (GetSystemInfo's dwNumberOfProcessors on Windows, the
// C++ runtime's count elsewhere), or 0 when it cannot tell.
[[nodiscard]] unsigned logical_processor_count() noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_PROCESSORS_H_
