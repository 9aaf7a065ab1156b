// BLAKE3 digests (default 32-byte output, unkeyed): one-shot on the calling
// thread, one-shot in tree mode on the process-wide hashing pool, and a
// streaming hasher for input that arrives in blocks.
#ifndef ZENK_COMMON_BLAKE3_HASHER_H_
#define ZENK_COMMON_BLAKE3_HASHER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zenk::blake3 {

inline constexpr std::size_t kDigestBytes = 32;
using Digest = std::array<std::uint8_t, kDigestBytes>;

// hash returns the BLAKE3 digest of `data`, computed on the calling thread
// with the official implementation (SIMD chosen at run time).
[[nodiscard]] Digest hash(std::span<const std::uint8_t> data) noexcept;

// hash_parallel returns exactly hash(data), computed in BLAKE3's tree mode:
// the input is cut into power-of-two subtrees of whole chunks that the
// process-wide hashing pool (with its helpers, one thread per logical
// processor; started on the first call that needs it) and the calling thread
// hash at the same time.
// Blocks until the digest is complete. Inputs too short to be worth splitting
// are hashed on the calling thread. Safe to call from any number of threads at
// once; they share the pool. Never fails: when threads or memory are short,
// more or all of the work runs on the calling thread.
[[nodiscard]] Digest hash_parallel(std::span<const std::uint8_t> data) noexcept;

// Hasher computes the digest of input fed in pieces: the digest of all bytes
// given to update() since construction or reset(), in order, equals hash() of
// their concatenation. finalize() does not change the state, so more input may
// follow it. One Hasher is not safe for concurrent use; copies are independent.
class Hasher {
 public:
  Hasher() noexcept;

  void update(std::span<const std::uint8_t> data) noexcept;
  [[nodiscard]] Digest finalize() const noexcept;
  void reset() noexcept;

 private:
  // Storage of the C library's hasher state, kept opaque so that users of this
  // header need not see the library's headers. The size is checked against
  // the real type in hasher.cpp.
  static constexpr std::size_t kStateBytes = 1920;
  alignas(8) std::array<std::byte, kStateBytes> state_;
};

}  // namespace zenk::blake3

#endif  // ZENK_COMMON_BLAKE3_HASHER_H_
