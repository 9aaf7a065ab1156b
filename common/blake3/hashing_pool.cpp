#include "common/blake3/hashing_pool.h"

#include <algorithm>

#include "common/platform/processors.h"

namespace zenk::blake3 {

// One run() call. Threads claim indices with one atomic increment each, so a
// job needs no lock while it is worked on; the caller waits on `finished`.
// Shared ownership: a pool thread may still hold the job (and touch `next`)
// after the caller has returned.
struct HashingPool::Job {
  Job(IndexedTask task_in, void* context_in, std::size_t count_in) noexcept
      : task(task_in), context(context_in), count(count_in) {}

  // Runs one unclaimed index; false when none was left.
  bool work_one() noexcept {
    const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
    if (index >= count) return false;
    task(context, index);
    // acq_rel: the thread that completes the last index has seen every
    // other index's writes, and passes them to the caller through `mutex`.
    if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
      std::lock_guard lock(mutex);
      finished = true;
      finished_cv.notify_all();
    }
    return true;
  }

  void work() noexcept {
    while (work_one()) {
    }
  }

  bool exhausted() const noexcept { return next.load(std::memory_order_relaxed) >= count; }
  bool complete() const noexcept { return done.load(std::memory_order_acquire) == count; }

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
  static HashingPool pool(Deferred{}, std::max(1u, platform::logical_processor_count()));
  return pool;
}

HashingPool::HashingPool(std::size_t threads) noexcept {
  std::lock_guard lock(mutex_);
  start_threads(threads);
}

HashingPool::HashingPool(Deferred, std::size_t processors) noexcept
    : deferred_processors_(processors) {}

HashingPool::~HashingPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void HashingPool::start_threads(std::size_t threads) noexcept {
  try {
    threads_.reserve(threads_.size() + threads);
    for (std::size_t i = 0; i < threads; ++i) {
      threads_.emplace_back([this] { serve(); });
      thread_count_.store(threads_.size(), std::memory_order_relaxed);
    }
  } catch (...) {
    // Out of threads or memory: run with those that started. Callers always
    // work on their own jobs, so even zero threads only costs speed.
  }
}

std::size_t HashingPool::width() const noexcept {
  std::lock_guard lock(mutex_);
  if (deferred_processors_ != 0) return deferred_processors_ - 1 + helpers_;
  return threads_.size() + helpers_;
}

HashingPool::Helpers::Helpers(HashingPool& pool, std::size_t count) noexcept
    : pool_(pool), count_(count) {
  std::lock_guard lock(pool_.mutex_);
  pool_.helpers_ += count_;
}

HashingPool::Helpers::~Helpers() {
  std::lock_guard lock(pool_.mutex_);
  pool_.helpers_ -= count_;
}

std::shared_ptr<HashingPool::Job> HashingPool::next_job() noexcept {
  // Jobs are served oldest first; one with nothing left to claim waits only
  // for its caller to retire it.
  while (!queue_.empty() && queue_.front()->exhausted()) queue_.pop_front();
  return queue_.empty() ? nullptr : queue_.front();
}

void HashingPool::serve() noexcept {
  std::unique_lock lock(mutex_);
  for (;;) {
    std::shared_ptr<Job> job;
    work_ready_.wait(lock, [&] { return stopping_ || (job = next_job()) != nullptr; });
    if (stopping_) return;
    lock.unlock();
    job->work();
    lock.lock();
    // Every index is claimed now; later arrivals must not pick the job again.
    retire(job);
  }
}

void HashingPool::help() noexcept {
  std::unique_lock lock(mutex_);
  while (std::shared_ptr<Job> job = next_job()) {
    lock.unlock();
    job->work();
    lock.lock();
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
  std::size_t idle_threads = 0;
  if (count > 1) {
    try {
      std::lock_guard lock(mutex_);
      if (deferred_processors_ != 0) {
        // The first job that can be split: start the threads that, with this
        // caller, make one per processor. Helpers are not counted: they come
        // only once their own work has run out, and may find no job left to
        // claim by then, so a job spread on them would run on fewer threads
        // than there are processors.
        start_threads(deferred_processors_ - 1);
        deferred_processors_ = 0;
      }
      if (!threads_.empty() || helpers_ > 0) {
        job = std::make_shared<Job>(task, context, count);
        queue_.push_back(job);
        idle_threads = threads_.size();
      }
    } catch (...) {
      job.reset();
    }
  }
  if (!job) {
    for (std::size_t i = 0; i < count; ++i) task(context, i);
    return;
  }
  // The caller takes one index itself; wake only as many threads as can help.
  if (count - 1 >= idle_threads) {
    work_ready_.notify_all();
  } else {
    for (std::size_t i = 1; i < count; ++i) work_ready_.notify_one();
  }
  job->work();
  std::unique_lock lock(mutex_);
  retire(job);
  // The job's last indices are running elsewhere: work on other jobs
  // meanwhile, one index at a time, so that this caller goes on soon after
  // its own job completes.
  while (!job->complete()) {
    std::shared_ptr<Job> other = next_job();
    if (!other) break;
    lock.unlock();
    other->work_one();
    lock.lock();
  }
  lock.unlock();
  job->wait();
}

}  // namespace zenk::blake3
