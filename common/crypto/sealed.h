// The Sealed format: AES-256-GCM under a 32-byte key plus an HMAC-SHA256 key
// commitment over the associated data, so that a value opens only under the
// key it was made with and only for the same associated data.
#ifndef ZENK_COMMON_CRYPTO_SEALED_H_
#define ZENK_COMMON_CRYPTO_SEALED_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "common/crypto/byte_view.h"
#include "common/crypto/crypto_error.h"
#include "common/crypto/secret_bytes.h"

namespace zenk::crypto {

inline constexpr std::size_t kSealKeyBytes = 32;
inline constexpr std::size_t kSealNonceBytes = 12;
inline constexpr std::size_t kSealTagBytes = 16;
inline constexpr std::size_t kSealCommitBytes = 32;
// First part of every key commitment; the associated data is the second.
inline constexpr std::string_view kKeyCommitmentLabel = "zenk-vault key-commitment v1";

// A sealed value as stored. A well-formed one has a 12-byte nonce, a `ct` of
// the plaintext's length plus 16 (ciphertext, then the GCM tag) and a 32-byte
// commit; values read from files may be anything, which open_bytes refuses.
struct Sealed {
  std::vector<std::uint8_t> nonce;
  std::vector<std::uint8_t> ct;
  std::vector<std::uint8_t> commit;
};

// seal_bytes encrypts `plaintext` under `key` (32 bytes) with a fresh random
// nonce and `ad` as GCM additional data, and commits to the key with
// commit = hmac_parts(key, [kKeyCommitmentLabel, ad]). Fails with kBadLength
// for another key length, kTooLarge for a plaintext or `ad` above 2^36 bytes,
// kRandomFailed when no nonce can be had.
[[nodiscard]] std::expected<Sealed, CryptoError> seal_bytes(ByteView key, ByteView plaintext,
                                                            ByteView ad);

// open_bytes returns the plaintext of `sealed` under `key` and `ad`. The
// nonce must be 12 bytes and the commit 32; the commitment is recomputed and
// compared in constant time before anything is decrypted; then the GCM tag is
// checked (constant time) and the plaintext returned. Every failure is the
// same kOpenFailed: the caller decides what a value that does not open means.
[[nodiscard]] std::expected<SecretBytes, CryptoError> open_bytes(ByteView key,
                                                                 const Sealed& sealed,
                                                                 ByteView ad);

// open_key is open_bytes for a sealed key: the plaintext must be exactly 32
// bytes, else kOpenFailed. The opened bytes are wiped on every path.
[[nodiscard]] std::expected<SecretBytes, CryptoError> open_key(ByteView key, const Sealed& sealed,
                                                               ByteView ad);

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_SEALED_H_
