#include "common/blake3/hashing_pool.h"

#include <algorithm>
#include <atomic>

#include "common/platform/processors.h"

namespace zenk::blake3 {

// One run() call. Threads claim indices with one atomic increment each, so a
// job needs no lock while it is worked on; the caller waits on `finished`.
// Shared ownership: a pool thread may still hold the job (and touch `next`)
// after the caller has returned.
struct HashingPool::Job {
  Job(IndexedTask task_in, void* context_in, std::size_t count_in) noexcept
      : task(task_in), context(context_in), count(count_in) {}

  // Runs unclaimed indices until none is left.
  void work() noexcept {
    for (;;) {
      const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
      if (index >= count) return;
      task(context, index);
      // acq_rel: the thread that completes the last index has seen every
      // other index's writes, and passes them to the caller through `mutex`.
      if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
        std::lock_guard lock(mutex);
        finished = true;
        finished_cv.notify_all();
      }
    }
  }

  void wait() noexcept {
    std::unique_lock lock(mutex);
    finished_cv.wait(lock, [this] { return finished; });
  }

  const IndexedTask task;
  void* const context;
  const std::size_t count;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::mutex mutex;
  std::condition_variable finished_cv;
  bool finished = false;
};

HashingPool& HashingPool::instance() noexcept {
  static HashingPool pool(std::max(1u, platform::logical_processor_count()));
  return pool;
}

HashingPool::HashingPool(std::size_t threads) noexcept {
  try {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
  } catch (...) {
    // Out of threads or memory: run with those that started. Callers always
    // work on their own jobs, so even zero threads only costs speed.
  }
}

HashingPool::~HashingPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void HashingPool::serve() noexcept {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    std::shared_ptr<Job> job = queue_.front();
    lock.unlock();
    job->work();
    lock.lock();
    // Every index is claimed now; later arrivals must not pick the job again.
    retire(job);
  }
}

void HashingPool::retire(const std::shared_ptr<Job>& job) noexcept {
  const auto it = std::find(queue_.begin(), queue_.end(), job);
  if (it != queue_.end()) queue_.erase(it);
}

void HashingPool::run(std::size_t count, IndexedTask task, void* context) noexcept {
  if (count == 0) return;
  std::shared_ptr<Job> job;
  if (count > 1 && !threads_.empty()) {
    try {
      job = std::make_shared<Job>(task, context, count);
      std::lock_guard lock(mutex_);
      queue_.push_back(job);
    } catch (...) {
      job.reset();
    }
  }
  if (!job) {
    for (std::size_t i = 0; i < count; ++i) task(context, i);
    return;
  }
  // The caller takes one index itself; wake only as many threads as can help.
  if (count - 1 >= threads_.size()) {
    work_ready_.notify_all();
  } else {
    for (std::size_t i = 1; i < count; ++i) work_ready_.notify_one();
  }
  job->work();
  {
    std::lock_guard lock(mutex_);
    retire(job);
  }
  job->wait();
}

}  // namespace zenk::blake3
