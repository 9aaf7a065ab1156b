// A single-use count-down for test threads, in place of std::latch.
//
// The std::latch of the mingw-w64 runtime (GCC 12's atomic wait without a
// futex) can lose the wake-up of a thread that waits before the count
// reaches zero: under Wine on a loaded two-core machine the waiter comes
// first often enough, and the test then hangs (seen in
// ConcurrencyTest.StatusSealAndOpenAnswerWhileUnlocksRun). A mutex and a
// condition variable cannot lose it.
#ifndef ZENK_TESTING_CORE_LATCH_H_
#define ZENK_TESTING_CORE_LATCH_H_

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace zenk::testing {

// Latch has the members of std::latch that the tests use.
class Latch {
 public:
  explicit Latch(std::ptrdiff_t count) : count_(count) {}
  Latch(const Latch&) = delete;
  Latch& operator=(const Latch&) = delete;

  void count_down() {
    std::lock_guard lock(mutex_);
    if (--count_ == 0) reached_zero_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    reached_zero_.wait(lock, [this] { return count_ <= 0; });
  }
  void arrive_and_wait() {
    count_down();
    wait();
  }

 private:
  std::mutex mutex_;
  std::condition_variable reached_zero_;
  std::ptrdiff_t count_;
};

}  // namespace zenk::testing

#endif  // ZENK_TESTING_CORE_LATCH_H_
