// The pool of hashing threads behind hash_parallel: a set of threads that
// callers lend their index-parallel jobs to, and that other threads may join.
#ifndef ZENK_COMMON_BLAKE3_HASHING_POOL_H_
#define ZENK_COMMON_BLAKE3_HASHING_POOL_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace zenk::blake3 {

// IndexedTask is the work of one job: called once for each index of the job,
// possibly on several threads at once. It must not throw.
using IndexedTask = void (*)(void* context, std::size_t index) noexcept;

// HashingPool runs jobs given to run() on its own threads and on the threads
// that help it. Jobs from several callers are served oldest first; every
// caller also works on its own job, and on other callers' jobs while the last
// indices of its own are still running elsewhere, so a job always finishes,
// even when no pool thread could be started, all pool threads are busy with
// other jobs, or the caller is itself running inside a pool task. All members
// are safe to call concurrently.
class HashingPool {
 public:
  // instance returns the process-wide pool. It starts no thread until the
  // first job that can be split, and then one fewer than the logical
  // processors (platform::logical_processor_count()), so that with the
  // caller a job has one thread per processor whatever its helpers do. It
  // lives until the process exits, when its threads are stopped and joined.
  static HashingPool& instance() noexcept;

  // Starts up to `threads` threads at once; a thread that cannot be started
  // is left out (thread_count() tells how many run), never an error.
  explicit HashingPool(std::size_t threads) noexcept;
  // Stops and joins the threads. No run() or help() may be in progress.
  ~HashingPool();

  HashingPool(const HashingPool&) = delete;
  HashingPool& operator=(const HashingPool&) = delete;

  // thread_count is the number of the pool's own threads running now.
  std::size_t thread_count() const noexcept {
    return thread_count_.load(std::memory_order_relaxed);
  }

  // width is the number of threads besides a caller that may work on its
  // job: the pool's own threads (those the process-wide pool will start,
  // before it has) and the registered helpers. 0 means that a job would run
  // on its caller alone.
  std::size_t width() const noexcept;

  // Helpers registers `count` threads that will call help() (workers that
  // have jobs of their own to do first) for the object's lifetime.
  class Helpers {
   public:
    Helpers(HashingPool& pool, std::size_t count) noexcept;
    ~Helpers();
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

   private:
    HashingPool& pool_;
    const std::size_t count_;
  };

  // help works on the indices of queued jobs until no job has any left to
  // claim, then returns; a thread with nothing else to do calls it so that
  // it does not end while others' jobs still have work.
  void help() noexcept;

  // run calls task(context, i) exactly once for every i in [0, count), on the
  // pool's threads, its helpers and the calling thread, and returns after the
  // last call has returned; everything the calls wrote is then visible to the
  // caller. Without memory for the job, every call runs on the calling thread.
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
  struct Deferred {};

  // The process-wide pool: `processors` threads at most, started later.
  HashingPool(Deferred, std::size_t processors) noexcept;

  // Starts `threads` more threads. Needs mutex_ held.
  void start_threads(std::size_t threads) noexcept;
  void serve() noexcept;
  // The oldest queued job that still has indices to claim, or none. Needs
  // mutex_ held.
  std::shared_ptr<Job> next_job() noexcept;
  // Takes `job` out of the queue if it is still there. Needs mutex_ held.
  void retire(const std::shared_ptr<Job>& job) noexcept;

  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  // Jobs with indices left to claim. A list, whose empty form allocates
  // nothing: the pool is made in a noexcept context, where a failed
  // allocation would end the process.
  std::list<std::shared_ptr<Job>> queue_;
  bool stopping_ = false;
  std::size_t deferred_processors_ = 0;  // the process-wide pool, until started
  std::size_t helpers_ = 0;
  std::vector<std::thread> threads_;
  std::atomic<std::size_t> thread_count_{0};
};

}  // namespace zenk::blake3

#endif  // ZENK_COMMON_BLAKE3_HASHING_POOL_H_
