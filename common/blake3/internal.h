// The tree mode behind hash_parallel, with its subtree size exposed so that
// tests can drive the tree code on small inputs. Private to this folder and
// its tests.
#ifndef ZENK_COMMON_BLAKE3_INTERNAL_H_
#define ZENK_COMMON_BLAKE3_INTERNAL_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/blake3/hasher.h"
#include "common/blake3/hashing_pool.h"

namespace zenk::blake3::internal {

inline constexpr std::size_t kChunkBytes = 1024;

// Smallest subtree that hash_parallel hands to a pool thread: big enough
// that waking a thread and merging its result cost little next to hashing it.
inline constexpr std::size_t kMinSubtreeBytes = 256 * 1024;

// hash_tree returns hash(data), computed as subtrees of `subtree_chunks`
// chunks each (the last one may be shorter) whose chaining values `pool`
// computes in parallel and the calling thread then merges. `subtree_chunks`
// must be a power of two (aborts otherwise). Input of at most one subtree is
// hashed on the calling thread.
[[nodiscard]] Digest hash_tree(std::span<const std::uint8_t> data, std::size_t subtree_chunks,
                               HashingPool& pool) noexcept;

// parallel_subtree_bytes is the subtree size hash_parallel uses for an input
// of `input_bytes` on a pool of `pool_threads` threads: a power of two, at
// least kMinSubtreeBytes, small enough to give every thread several subtrees
// so that one slow thread does not hold up the digest.
[[nodiscard]] std::size_t parallel_subtree_bytes(std::size_t input_bytes,
                                                 std::size_t pool_threads) noexcept;

}  // namespace zenk::blake3::internal

#endif  // ZENK_COMMON_BLAKE3_INTERNAL_H_
