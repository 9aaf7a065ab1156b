// The tree mode against the official single-threaded hasher, at the lengths
// where the tree's shape changes.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/blake3/hasher.h"
#include "common/blake3/hashing_pool.h"
#include "common/blake3/internal.h"
#include "common/blake3/tests/test_support.h"

namespace zenk::blake3 {
namespace {

using internal::kChunkBytes;
using test_support::pattern_input;

constexpr std::size_t kMiB = 1024 * 1024;

TEST(Blake3Tree, ChunkCountsAroundPowersOfTwo) {
  // 1024*k - 1, 1024*k and 1024*k + 1 bytes: a short last chunk, whole
  // chunks, and one byte spilling into a new chunk, for chunk counts on both
  // sides of powers of two, cut into subtrees of several sizes.
  const auto input = pattern_input(130 * kChunkBytes);
  for (const std::size_t k : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 63u,
                              64u, 65u, 127u, 128u, 129u}) {
    for (const std::size_t len : {k * kChunkBytes - 1, k * kChunkBytes, k * kChunkBytes + 1}) {
      const auto data = std::span(input).first(len);
      const Digest expected = hash(data);
      for (const std::size_t chunks : {1u, 2u, 4u, 16u}) {
        SCOPED_TRACE("len " + std::to_string(len) + ", subtree chunks " + std::to_string(chunks));
        EXPECT_EQ(internal::hash_tree(data, chunks, HashingPool::instance()), expected);
      }
    }
  }
}

TEST(Blake3Tree, SubtreesOfSeveralBatches) {
  // Subtrees of 256 and 1024 chunks are hashed in 64-chunk batches merged on
  // a stack; lengths around batch and subtree ends exercise that merge.
  constexpr std::size_t kBatch = 64 * kChunkBytes;
  const auto input = pattern_input(9 * 256 * kChunkBytes + 2 * kChunkBytes);
  for (const std::size_t base : {kBatch, 2 * kBatch, 3 * kBatch, 4 * kBatch, 5 * kBatch,
                                 16 * kBatch, 17 * kBatch, 36 * kBatch}) {
    for (const std::size_t len : {base - kChunkBytes, base - 1, base, base + 1, base + kChunkBytes + 1}) {
      const auto data = std::span(input).first(len);
      const Digest expected = hash(data);
      for (const std::size_t chunks : {256u, 1024u}) {
        SCOPED_TRACE("len " + std::to_string(len) + ", subtree chunks " + std::to_string(chunks));
        EXPECT_EQ(internal::hash_tree(data, chunks, HashingPool::instance()), expected);
      }
    }
  }
}

TEST(Blake3Tree, ParallelMatchesSingleThreadedOnLargeInputs) {
  // 16 MiB is the largest file the integrity check hashes on one thread and
  // 16 MiB + 1 the smallest it hashes in tree mode; the others put the end of
  // the input just before, on and after subtree and chunk boundaries.
  const auto input = pattern_input(33 * kMiB + 3 * kChunkBytes);
  for (const std::size_t len : {16 * kMiB, 16 * kMiB + 1, 16 * kMiB - 1, 16 * kMiB + kChunkBytes,
                                16 * kMiB + kChunkBytes + 1, 256 * kChunkBytes + 1,
                                3 * 4 * kMiB + 7, 33 * kMiB + 3 * kChunkBytes}) {
    SCOPED_TRACE("len " + std::to_string(len));
    const auto data = std::span(input).first(len);
    EXPECT_EQ(hash_parallel(data), hash(data));
  }
}

TEST(Blake3Tree, LargeInputsAreSplitOnAnyPoolSize) {
  // hash_parallel must really spread a 16 MiB + 1 input, on small and large
  // machines alike, with subtrees that are whole powers of two of chunks.
  for (const std::size_t threads : {1u, 2u, 8u, 15u, 64u, 256u}) {
    const std::size_t bytes = internal::parallel_subtree_bytes(16 * kMiB + 1, threads);
    SCOPED_TRACE("threads " + std::to_string(threads));
    EXPECT_LT(bytes, 16 * kMiB + 1);
    EXPECT_TRUE(std::has_single_bit(bytes / kChunkBytes) && bytes % kChunkBytes == 0);
  }
}

TEST(Blake3Tree, PoolWithoutThreadsHashesOnCaller) {
  HashingPool no_threads(0);
  ASSERT_EQ(no_threads.thread_count(), 0u);
  const auto input = pattern_input(300 * kChunkBytes + 5);
  EXPECT_EQ(internal::hash_tree(input, 8, no_threads), hash(input));
}

TEST(Blake3TreeDeathTest, OddSubtreeSizeIsABug) {
  // The pool's threads may be running: re-execute rather than fork a copy.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto input = pattern_input(10 * kChunkBytes);
  EXPECT_DEATH(static_cast<void>(internal::hash_tree(input, 3, HashingPool::instance())), "");
}

}  // namespace
}  // namespace zenk::blake3
