// The hashing pool: every index once, from several callers at once, and
// without deadlock when a caller is itself a pool task.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/blake3/hasher.h"
#include "common/blake3/hashing_pool.h"
#include "common/blake3/tests/test_support.h"

namespace zenk::blake3 {
namespace {

// Runs a job of `count` indices on `pool` and checks each ran exactly once.
void expect_each_index_once(HashingPool& pool, std::size_t count) {
  std::vector<std::atomic<int>> calls(count);
  auto task = [&](std::size_t i) noexcept { calls[i].fetch_add(1, std::memory_order_relaxed); };
  pool.run_each(count, task);
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(calls[i].load(), 1) << "index " << i << " of " << count;
  }
}

TEST(HashingPool, RunsEveryIndexExactlyOnce) {
  for (const std::size_t threads : {0u, 1u, 3u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    HashingPool pool(threads);
    EXPECT_EQ(pool.thread_count(), threads);
    for (const std::size_t count : {0u, 1u, 2u, 3u, 4u, 5u, 1000u}) expect_each_index_once(pool, count);
  }
}

TEST(HashingPool, ResultsAreVisibleToTheCaller) {
  // Plain (non-atomic) writes from the tasks, read after run() returns.
  HashingPool pool(4);
  std::vector<std::size_t> squares(10000);
  auto task = [&](std::size_t i) noexcept { squares[i] = i * i; };
  pool.run_each(squares.size(), task);
  for (std::size_t i = 0; i < squares.size(); ++i) ASSERT_EQ(squares[i], i * i);
}

TEST(HashingPool, ServesSeveralCallersAtOnce) {
  HashingPool pool(3);
  std::vector<std::thread> callers;
  for (int c = 0; c < 6; ++c) {
    callers.emplace_back([&pool, c] {
      for (int round = 0; round < 100; ++round) expect_each_index_once(pool, 1 + (c * 7 + round) % 40);
    });
  }
  for (std::thread& caller : callers) caller.join();
}

TEST(HashingPool, TaskMayItselfRunAJob) {
  // More nested jobs than threads: each waiting task must do its own job's
  // work rather than wait for a free pool thread.
  HashingPool pool(2);
  std::atomic<int> inner_calls{0};
  auto outer = [&](std::size_t) noexcept {
    auto inner = [&](std::size_t) noexcept { inner_calls.fetch_add(1, std::memory_order_relaxed); };
    pool.run_each(50, inner);
  };
  pool.run_each(8, outer);
  EXPECT_EQ(inner_calls.load(), 8 * 50);
}

TEST(HashingPool, WidthCountsThreadsAndHelpers) {
  HashingPool pool(2);
  EXPECT_EQ(pool.width(), 2u);
  {
    const HashingPool::Helpers helpers(pool, 3);
    EXPECT_EQ(pool.width(), 5u);
  }
  EXPECT_EQ(pool.width(), 2u);
  EXPECT_EQ(HashingPool(0).width(), 0u);
}

TEST(HashingPool, HelpersWorkOnJobsOfAPoolWithoutThreads) {
  // Two threads that hash files, one of them out of files and helping: the
  // other's job must reach it although the pool has no thread of its own.
  // Each index waits until both have started, which only two threads can do.
  HashingPool pool(0);
  const HashingPool::Helpers helpers(pool, 1);
  std::atomic<bool> done{false};
  std::thread helper([&] {
    while (!done.load()) pool.help();
  });
  std::atomic<int> started{0};
  std::atomic<bool> met{true};
  auto task = [&](std::size_t) noexcept {
    started.fetch_add(1);
    // Bounded, so that a broken pool fails the test instead of hanging it.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (started.load() < 2) {
      if (std::chrono::steady_clock::now() > give_up) {
        met = false;
        return;
      }
      std::this_thread::yield();
    }
  };
  pool.run_each(2, task);
  done = true;
  helper.join();
  EXPECT_TRUE(met.load());
  EXPECT_EQ(started.load(), 2);
}

TEST(HashingPool, ConcurrentParallelHashesShareTheProcessPool) {
  // Several integrity-check workers hashing large files at the same time.
  constexpr std::size_t kMiB = 1024 * 1024;
  const auto input = test_support::pattern_input(24 * kMiB);
  struct Job {
    std::span<const std::uint8_t> data;
    Digest expected;
  };
  std::vector<Job> jobs;
  for (std::size_t t = 0; t < 6; ++t) {
    const auto data = std::span(input).subspan(t * 777, 16 * kMiB + 1 + t * 123457);
    jobs.push_back({data, hash(data)});
  }
  std::vector<std::thread> workers;
  std::vector<int> mismatches(jobs.size(), 0);
  for (std::size_t t = 0; t < jobs.size(); ++t) {
    workers.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        if (hash_parallel(jobs[t].data) != jobs[t].expected) ++mismatches[t];
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (std::size_t t = 0; t < jobs.size(); ++t) EXPECT_EQ(mismatches[t], 0) << "worker " << t;
}

}  // namespace
}  // namespace zenk::blake3
