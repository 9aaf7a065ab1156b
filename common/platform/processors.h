// How many logical processors this process may run on, for sizing worker
// threads.
#ifndef ZENK_COMMON_PLATFORM_PROCESSORS_H_
#define ZENK_COMMON_PLATFORM_PROCESSORS_H_

namespace zenk::platform {

// logical_processor_count returns the number of logical processors that the
// system lets this process run on: the processors in its affinity mask
// (sched_getaffinity here, GetProcessAffinityMask on Windows), as `nproc`
// counts them, so a process confined to two processors (taskset, a
// container's CPU set, a job object) sizes its threads for two. Falls back
// to the system's processor count when the mask cannot be read, and returns
// 0 when neither tells.
[[nodiscard]] unsigned logical_processor_count() noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_PROCESSORS_H_
