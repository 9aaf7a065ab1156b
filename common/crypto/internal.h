// Helpers shared by the implementation files of zenk::crypto and by its
// tests; not for use outside this folder.
#ifndef ZENK_COMMON_CRYPTO_INTERNAL_H_
#define ZENK_COMMON_CRYPTO_INTERNAL_H_

#include <cstddef>
#include <expected>

#include "common/crypto/argon2id.h"
#include "common/crypto/crypto_error.h"
#include "common/crypto/gcrypt_handles.h"
#include "common/crypto/secret_bytes.h"

namespace zenk::crypto::internal {

// Opens a libgcrypt hash context for `algo` (a GCRY_MD_* value) with `flags`
// (0 or GCRY_MD_FLAG_HMAC), initialising the libraries first.
[[nodiscard]] std::expected<MdHandle, CryptoError> open_md(int algo, unsigned flags) noexcept;

// The two Argon2id back ends behind argon2id(). Both expect settings that
// check_argon2_params accepted and an `out_len` within the public limits.
//
// argon2id_sodium: libsodium's crypto_pwhash; takes only one lane, a 16-byte
// salt, no secret and no associated data.
[[nodiscard]] std::expected<SecretBytes, CryptoError> argon2id_sodium(
    const Argon2idInput& in, const Argon2Params& params, std::size_t out_len);
// argon2id_lanes: the reference Argon2 code (libargon2 on Linux, the Argon2
// core of our libsodium build on Windows); takes any lane count, salt length,
// secret and associated data, and an empty password like any other.
[[nodiscard]] std::expected<SecretBytes, CryptoError> argon2id_lanes(
    const Argon2idInput& in, const Argon2Params& params, std::size_t out_len);

}  // namespace zenk::crypto::internal

#endif  // ZENK_COMMON_CRYPTO_INTERNAL_H_
