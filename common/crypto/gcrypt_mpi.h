// Owning handles for libgcrypt's multi-precision integers, curve points and
// curve contexts, and the little-endian byte conversions Ed25519 needs.
// Internal to this folder; callers include <gcrypt.h> themselves.
#ifndef ZENK_COMMON_CRYPTO_GCRYPT_MPI_H_
#define ZENK_COMMON_CRYPTO_GCRYPT_MPI_H_

#include <array>
#include <cstdint>
#include <memory>

#include "common/crypto/byte_view.h"

struct gcry_mpi;
struct gcry_mpi_point;
struct gcry_context;

namespace zenk::crypto::internal {

struct MpiCloser {
  void operator()(gcry_mpi* m) const noexcept;
};
struct MpiPointCloser {
  void operator()(gcry_mpi_point* p) const noexcept;
};
struct GcryContextCloser {
  void operator()(gcry_context* c) const noexcept;
};

using Mpi = std::unique_ptr<gcry_mpi, MpiCloser>;
using MpiPoint = std::unique_ptr<gcry_mpi_point, MpiPointCloser>;
using GcryContext = std::unique_ptr<gcry_context, GcryContextCloser>;

// A new MPI holding zero. libgcrypt allocates it or terminates the process
// (its out-of-memory rule), so the handle is never empty.
[[nodiscard]] Mpi new_mpi() noexcept;

// The unsigned integer of `bytes` read big-endian (most significant byte
// first); empty when libgcrypt refuses the input.
[[nodiscard]] Mpi mpi_from_big_endian(ByteView bytes) noexcept;

// The unsigned integer of up to 64 `bytes` read little-endian; empty for a
// longer input or when libgcrypt refuses it.
[[nodiscard]] Mpi mpi_from_little_endian(ByteView bytes) noexcept;

// Writes `m` (0 <= m < 2^256) as 32 big-endian bytes; false when it does not
// fit or libgcrypt fails.
[[nodiscard]] bool mpi_to_big_endian(const Mpi& m, std::array<std::uint8_t, 32>& out) noexcept;

}  // namespace zenk::crypto::internal

#endif  // ZENK_COMMON_CRYPTO_GCRYPT_MPI_H_
