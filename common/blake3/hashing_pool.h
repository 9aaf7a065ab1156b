// The pool of hashing threads behind hash_parallel: a fixed set of threads
// that callers lend their index-parallel jobs to.
#ifndef ZENK_COMMON_BLAKE3_HASHING_POOL_H_
#define ZENK_COMMON_BLAKE3_HASHING_POOL_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace zenk::blake3 {

// IndexedTask is the work of one job: called once for each index of the job,
// possibly on several threads at once. It must not throw.
using IndexedTask = void (*)(void* context, std::size_t index) noexcept;

// HashingPool owns a fixed set of threads that run jobs given to run(). Jobs
// from several callers are served oldest first; every caller also works on
// its own job, so a job always finishes, even when no pool thread could be
// started, all pool threads are busy with other jobs, or the caller is itself
// running inside a pool task. All members are safe to call concurrently.
class HashingPool {
 public:
  // instance returns the process-wide pool, created on first use with one
  // thread per logical processor (at least one). It lives until the process
  // exits, when its threads are stopped and joined.
  static HashingPool& instance() noexcept;

  // Starts up to `threads` threads; a thread that cannot be started is left
  // out (thread_count() tells how many run), never an error.
  explicit HashingPool(std::size_t threads) noexcept;
  // Stops and joins the threads. No run() may be in progress.
  ~HashingPool();

  HashingPool(const HashingPool&) = delete;
  HashingPool& operator=(const HashingPool&) = delete;

  std::size_t thread_count() const noexcept { return threads_.size(); }

  // run calls task(context, i) exactly once for every i in [0, count), on the
  // pool's threads and the calling thread, and returns after the last call
  // has returned; everything the calls wrote is then visible to the caller.
  // Without memory for the job, every call runs on the calling thread.
  void run(std::size_t count, IndexedTask task, void* context) noexcept;

  // run_each is run() for a callable: fn(i) for every i in [0, count).
  template <typename Fn>
  void run_each(std::size_t count, Fn& fn) noexcept {
    static_assert(std::is_nothrow_invocable_v<Fn&, std::size_t>,
                  "pool tasks must be noexcept");
    run(
        count,
        [](void* context, std::size_t index) noexcept { (*static_cast<Fn*>(context))(index); },
        &fn);
  }

 private:
  struct Job;

  void serve() noexcept;
  // Takes `job` out of the queue if it is still there. Needs mutex_ held.
  void retire(const std::shared_ptr<Job>& job) noexcept;

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::deque<std::shared_ptr<Job>> queue_;  // jobs with indices left to claim
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zenk::blake3

#endif  // ZENK_COMMON_BLAKE3_HASHING_POOL_H_
