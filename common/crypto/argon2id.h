// Argon2id (RFC 9106, version 0x13): the password key and a general entry
// point with secret and associated data.
#ifndef ZENK_COMMON_CRYPTO_ARGON2ID_H_
#define ZENK_COMMON_CRYPTO_ARGON2ID_H_

#include <cstddef>
#include <cstdint>
#include <expected>

#include "common/crypto/byte_view.h"
#include "common/crypto/crypto_error.h"
#include "common/crypto/secret_bytes.h"

namespace zenk::crypto {

// Argon2id settings: memory in KiB, passes, lanes.
struct Argon2Params {
  std::uint32_t m_kib = 0;
  std::uint32_t t = 0;
  std::uint32_t p = 0;
};

inline constexpr std::size_t kPasswordSaltBytes = 16;
inline constexpr std::size_t kPasswordKeyBytes = 32;
inline constexpr std::uint32_t kArgon2MaxLanes = 0xFFFFFF;
// The largest memory we accept: just under 4 GiB, on every target and lane
// count alike (the limit of the earlier back end, kept so that the settings a
// file may carry do not change).
inline constexpr std::uint32_t kArgon2MaxMemoryKib = (std::uint32_t{1} << 22) - 1;
inline constexpr std::size_t kArgon2MinSaltBytes = 8;
// Both Argon2 back ends give at least 16 bytes.
inline constexpr std::size_t kArgon2MinOutputBytes = 16;
inline constexpr std::size_t kArgon2MaxOutputBytes = 1024;

// check_argon2_params refuses, with kBadArgon2Params, settings outside
// Argon2's limits: p outside 1..0xFFFFFF, t of 0, m_kib below 8 or below 8*p;
// and, with kArgon2Memory, m_kib above kArgon2MaxMemoryKib.
[[nodiscard]] std::expected<void, CryptoError> check_argon2_params(
    const Argon2Params& params) noexcept;

// The inputs of Argon2id. `secret` (K) and `associated_data` (X) are empty
// for password hashing. The views must outlive the call.
struct Argon2idInput {
  ByteView password{};
  ByteView salt{};
  ByteView secret{};
  ByteView associated_data{};
};

// argon2id returns `out_len` bytes of Argon2id over `in` with `params`.
// Fails with kBadArgon2Params or kArgon2Memory for settings that
// check_argon2_params refuses, kBadLength for a salt under 8 bytes or an
// `out_len` outside 16..1024, kTooLarge for an input of 2^32 bytes or more,
// and kArgon2Memory when the memory cannot be allocated. Every password,
// the empty one included, is stretched the same way. One lane with a 16-byte
// salt and no secret or associated data runs on libsodium's crypto_pwhash,
// everything else on the reference Argon2 code (libargon2 on Linux,
// libsodium's Argon2 core on Windows); both give the same output where both
// apply.
[[nodiscard]] std::expected<SecretBytes, CryptoError> argon2id(const Argon2idInput& in,
                                                               const Argon2Params& params,
                                                               std::size_t out_len);

// password_key returns the 32-byte Argon2id of `password` (its bytes exactly
// as given) with `salt` (16 bytes, else kBadLength), no secret and no
// associated data. Failures as for argon2id.
[[nodiscard]] std::expected<SecretBytes, CryptoError> password_key(ByteView password,
                                                                   ByteView salt,
                                                                   const Argon2Params& params);

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_ARGON2ID_H_
