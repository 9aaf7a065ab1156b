// BLAKE3's tree mode, built on the C library's compression functions.
//
// The tree over n chunks is left-balanced: the left subtree of every parent
// holds the largest power-of-two number of chunks that is less than the
// parent's total. Hence every run of 2^k chunks starting at a multiple of 2^k
// is a complete subtree, and so is the run that ends the input. We cut the
// input into such aligned runs, let the pool compute one chaining value (CV)
// per run, and merge the CVs as the incremental hasher does, with the final
// parent compressed with the ROOT flag.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "common/blake3/internal.h"
#include "common/blake3/upstream.h"
#include "common/platform/invariant.h"

namespace zenk::blake3 {
namespace internal {
namespace {

static_assert(kChunkBytes == BLAKE3_CHUNK_LEN);

constexpr std::size_t kCvBytes = BLAKE3_OUT_LEN;
constexpr std::size_t kBlocksPerChunk = BLAKE3_CHUNK_LEN / BLAKE3_BLOCK_LEN;

// Chunks handed to one blake3_hash_many call: a multiple of every SIMD degree
// (up to 16), and 64 KiB of input, which stays in the core's caches while its
// CVs are merged.
constexpr std::size_t kBatchChunks = 64;
constexpr std::size_t kBatchBytes = kBatchChunks * kChunkBytes;

// Deep enough for any input: each entry is a subtree at least twice as large
// as the one above it.
constexpr std::size_t kMaxStackDepth = 64;

using Cv = std::array<std::uint8_t, kCvBytes>;

void store_words(const std::uint32_t words[8], std::uint8_t* out) noexcept {
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t b = 0; b < 4; ++b) out[4 * i + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
  }
}

// CV of the parent of two adjacent CVs at `children` (64 bytes); not the root.
void parent_cv(const std::uint8_t* children, std::uint8_t* out) noexcept {
  std::uint32_t words[8];
  std::memcpy(words, IV, sizeof words);
  blake3_compress_in_place(words, children, BLAKE3_BLOCK_LEN, 0, PARENT);
  store_words(words, out);
}

// CV of one chunk of 1..1024 bytes with index `counter`; not the root. Only
// the input's last chunk can be short, so this is off the fast path.
void chunk_cv(const std::uint8_t* in, std::size_t len, std::uint64_t counter,
              std::uint8_t* out) noexcept {
  std::uint32_t words[8];
  std::memcpy(words, IV, sizeof words);
  const std::size_t blocks = (len + BLAKE3_BLOCK_LEN - 1) / BLAKE3_BLOCK_LEN;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t take = std::min<std::size_t>(BLAKE3_BLOCK_LEN, len - b * BLAKE3_BLOCK_LEN);
    std::uint8_t block[BLAKE3_BLOCK_LEN] = {};  // a short block is zero-padded
    std::memcpy(block, in + b * BLAKE3_BLOCK_LEN, take);
    std::uint8_t flags = 0;
    if (b == 0) flags |= CHUNK_START;
    if (b + 1 == blocks) flags |= CHUNK_END;
    blake3_compress_in_place(words, block, static_cast<std::uint8_t>(take), counter, flags);
  }
  store_words(words, out);
}

// Merges each adjacent pair of the `count` CVs at `in` into one parent CV at
// `out`; an odd last CV moves up unchanged, as the left-balanced tree wants.
// Returns the number of CVs written. `in` and `out` must not overlap.
std::size_t merge_level(const std::uint8_t* in, std::size_t count, std::uint8_t* out) noexcept {
  constexpr std::size_t kGroup = kBatchChunks / 2;
  const std::uint8_t* parents[kGroup];
  const std::size_t pairs = count / 2;
  for (std::size_t first = 0; first < pairs; first += kGroup) {
    const std::size_t n = std::min(kGroup, pairs - first);
    for (std::size_t i = 0; i < n; ++i) parents[i] = in + (first + i) * 2 * kCvBytes;
    blake3_hash_many(parents, n, 1, IV, 0, false, PARENT, 0, 0, out + first * kCvBytes);
  }
  if (count % 2 != 0) std::memcpy(out + pairs * kCvBytes, in + (count - 1) * kCvBytes, kCvBytes);
  return pairs + count % 2;
}

// CV of the subtree of 1..kBatchBytes bytes at `in`, whose first chunk has
// index `counter`; not the root. Full chunks go through the SIMD hasher.
void batch_cv(const std::uint8_t* in, std::size_t len, std::uint64_t counter,
              std::uint8_t* out) noexcept {
  std::uint8_t cvs_a[kBatchChunks * kCvBytes];
  std::uint8_t cvs_b[kBatchChunks * kCvBytes];
  const std::size_t full = len / kChunkBytes;
  if (full > 0) {
    const std::uint8_t* chunks[kBatchChunks];
    for (std::size_t i = 0; i < full; ++i) chunks[i] = in + i * kChunkBytes;
    blake3_hash_many(chunks, full, kBlocksPerChunk, IV, counter, true, 0, CHUNK_START, CHUNK_END,
                     cvs_a);
  }
  std::size_t count = full;
  if (len % kChunkBytes != 0) {
    chunk_cv(in + full * kChunkBytes, len % kChunkBytes, counter + full, cvs_a + full * kCvBytes);
    ++count;
  }
  std::uint8_t* level = cvs_a;
  std::uint8_t* next = cvs_b;
  while (count > 1) {
    count = merge_level(level, count, next);
    std::swap(level, next);
  }
  std::memcpy(out, level, kCvBytes);
}

// CV of the subtree of `len` (> 0) bytes at `in`, whose first chunk has index
// `counter`; not the root. The subtree is a sequence of batches, each one an
// aligned complete subtree, merged on a stack: after the k-th full batch, the
// top two entries merge once per trailing zero bit of k; whatever is left at
// the end merges from the right.
void subtree_cv(const std::uint8_t* in, std::size_t len, std::uint64_t counter,
                std::uint8_t* out) noexcept {
  std::uint8_t stack[kMaxStackDepth][kCvBytes];
  std::size_t depth = 0;
  std::uint64_t full_batches = 0;
  while (len > 0) {
    const std::size_t take = std::min(len, kBatchBytes);
    batch_cv(in, take, counter, stack[depth++]);
    in += take;
    len -= take;
    counter += kBatchChunks;
    if (take == kBatchBytes) {
      ++full_batches;
      for (std::uint64_t k = full_batches; k % 2 == 0; k /= 2) {
        parent_cv(stack[depth - 2], stack[depth - 2]);
        --depth;
      }
    }
  }
  while (depth > 1) {
    parent_cv(stack[depth - 2], stack[depth - 2]);
    --depth;
  }
  std::memcpy(out, stack[0], kCvBytes);
}

}  // namespace

Digest hash_tree(std::span<const std::uint8_t> data, std::size_t subtree_chunks,
                 HashingPool& pool) noexcept {
  ZENK_INVARIANT(std::has_single_bit(subtree_chunks));  // a caller's bug otherwise
  const std::size_t subtree_bytes = subtree_chunks * kChunkBytes;
  if (data.size() <= subtree_bytes) return hash(data);
  prime_cpu_dispatch();

  const std::size_t subtrees = (data.size() + subtree_bytes - 1) / subtree_bytes;
  std::vector<Cv> cvs;
  try {
    cvs.resize(subtrees);
  } catch (...) {
    return hash(data);
  }
  auto hash_subtree = [&](std::size_t index) noexcept {
    const std::size_t offset = index * subtree_bytes;
    const std::size_t len = std::min(subtree_bytes, data.size() - offset);
    subtree_cv(data.data() + offset, len, offset / kChunkBytes, cvs[index].data());
  };
  pool.run_each(subtrees, hash_subtree);

  // Merge the subtree CVs as the incremental hasher does: eagerly while more
  // subtrees follow (those parents cannot be the root), then from the right
  // down to the root's two children.
  std::uint8_t stack[kMaxStackDepth][kCvBytes];
  std::size_t depth = 0;
  for (std::size_t i = 0; i < subtrees; ++i) {
    std::memcpy(stack[depth++], cvs[i].data(), kCvBytes);
    if (i + 1 == subtrees) break;
    for (std::uint64_t k = i + 1; k % 2 == 0; k /= 2) {
      parent_cv(stack[depth - 2], stack[depth - 2]);
      --depth;
    }
  }
  while (depth > 2) {
    parent_cv(stack[depth - 2], stack[depth - 2]);
    --depth;
  }
  std::uint8_t root[BLAKE3_BLOCK_LEN];  // one output block; the digest is its first half
  blake3_compress_xof(IV, stack[0], BLAKE3_BLOCK_LEN, 0, PARENT | ROOT, root);
  Digest out;
  std::memcpy(out.data(), root, out.size());
  return out;
}

std::size_t parallel_subtree_bytes(std::size_t input_bytes, std::size_t pool_threads) noexcept {
  // The caller hashes too. Eight subtrees per thread even out the load (on
  // 15 threads, 256 MiB hashed fastest with 1 to 2 MiB subtrees; 8 MiB and up
  // were slower) while each subtree stays long enough to keep SIMD busy.
  constexpr std::size_t kSubtreesPerThread = 8;
  const std::size_t target = input_bytes / ((pool_threads + 1) * kSubtreesPerThread);
  return std::max(kMinSubtreeBytes, std::bit_floor(target));
}

}  // namespace internal

Digest hash_parallel(std::span<const std::uint8_t> data) noexcept {
  // Check the size first: small inputs never start the pool.
  if (data.size() <= internal::kMinSubtreeBytes) return hash(data);
  HashingPool& pool = HashingPool::instance();
  const std::size_t width = pool.width();
  if (width == 0) return hash(data);
  const std::size_t subtree_bytes = internal::parallel_subtree_bytes(data.size(), width);
  return internal::hash_tree(data, subtree_bytes / internal::kChunkBytes, pool);
}

}  // namespace zenk::blake3
