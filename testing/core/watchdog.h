// A watchdog for a test step that might never return (a read that waits
// forever, threads that deadlock): when it is not destroyed within the
// limit, it reports what did not end, runs `report` for more detail and
// aborts the test program, so a hang fails the run instead of holding it up.
#ifndef ZENK_TESTING_CORE_WATCHDOG_H_
#define ZENK_TESTING_CORE_WATCHDOG_H_

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace zenk::testing {

class Watchdog {
 public:
  Watchdog(std::string what, std::chrono::seconds limit, std::function<void()> report = {})
      : thread_([this, what = std::move(what), limit, report = std::move(report)] {
          std::unique_lock lock(mutex_);
          if (disarmed_.wait_for(lock, limit, [this] { return done_; })) return;
          std::fprintf(stderr, "watchdog: %s did not end within %lld s\n", what.c_str(),
                       static_cast<long long>(limit.count()));
          if (report) report();
          std::fflush(stderr);
          std::abort();
        }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    disarmed_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable disarmed_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace zenk::testing

#endif  // ZENK_TESTING_CORE_WATCHDOG_H_
