// The processor count follows the process's affinity mask, as `nproc` does.
#include <gtest/gtest.h>

#include "common/platform/processors.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

namespace zenk::platform {
namespace {

// Confines the process (POSIX: the calling thread, whose mask
// sched_getaffinity reads) to the first processor of its mask for its
// lifetime, and gives the mask back afterwards.
class ConfinedToOneProcessor {
 public:
  ConfinedToOneProcessor() {
#if defined(_WIN32)
    DWORD_PTR system_mask = 0;
    ok_ = ::GetProcessAffinityMask(::GetCurrentProcess(), &saved_, &system_mask) != 0 &&
          saved_ != 0 &&
          ::SetProcessAffinityMask(::GetCurrentProcess(), saved_ & (~saved_ + 1)) != 0;
#else
    CPU_ZERO(&saved_);
    if (::sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    ok_ = ::sched_setaffinity(0, sizeof one, &one) == 0;
#endif
  }
  ~ConfinedToOneProcessor() {
    if (!ok_) return;
#if defined(_WIN32)
    ::SetProcessAffinityMask(::GetCurrentProcess(), saved_);
#else
    ::sched_setaffinity(0, sizeof saved_, &saved_);
#endif
  }
  ConfinedToOneProcessor(const ConfinedToOneProcessor&) = delete;
  ConfinedToOneProcessor& operator=(const ConfinedToOneProcessor&) = delete;

  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
#if defined(_WIN32)
  DWORD_PTR saved_ = 0;
#else
  cpu_set_t saved_;
#endif
};

TEST(Processors, CountIsTheProcessorsThisProcessMayRunOn) {
  const unsigned all = logical_processor_count();
  ASSERT_GE(all, 1u);
  {
    ConfinedToOneProcessor confined;
    ASSERT_TRUE(confined.ok());
    EXPECT_EQ(logical_processor_count(), 1u);
  }
  EXPECT_EQ(logical_processor_count(), all);
}

}  // namespace
}  // namespace zenk::platform
