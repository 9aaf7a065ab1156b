// AES-256-GCM (NIST SP 800-38D) with a 96-bit nonce and a 128-bit tag.
#ifndef ZENK_COMMON_CRYPTO_AES_GCM_H_
#define ZENK_COMMON_CRYPTO_AES_GCM_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "common/crypto/byte_view.h"
#include "common/crypto/crypto_error.h"
#include "common/crypto/secret_bytes.h"

namespace zenk::crypto {

inline constexpr std::size_t kAes256KeyBytes = 32;
inline constexpr std::size_t kGcmNonceBytes = 12;
inline constexpr std::size_t kGcmTagBytes = 16;
// Plaintexts and associated data above this many bytes are refused.
inline constexpr std::uint64_t kGcmMaxInputBytes = std::uint64_t{1} << 36;

// aes256_gcm_seal encrypts `plaintext` under `key` (32 bytes) and `nonce`
// (12 bytes) with `ad` as additional authenticated data, and returns the
// ciphertext followed by the 16-byte tag. Fails with kBadLength for other key
// or nonce lengths and kTooLarge above kGcmMaxInputBytes. The caller
// guarantees that a nonce is never used twice with one key.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, CryptoError> aes256_gcm_seal(
    ByteView key, ByteView nonce, ByteView plaintext, ByteView ad);

// aes256_gcm_open checks and decrypts `ct_and_tag` (ciphertext followed by the
// 16-byte tag) and returns the plaintext. The tag is compared in constant
// time; no plaintext is returned unless it matches. Fails with kBadLength for
// a wrong key or nonce length and kOpenFailed when `ct_and_tag` is shorter
// than the tag or the tag does not match.
[[nodiscard]] std::expected<SecretBytes, CryptoError> aes256_gcm_open(ByteView key,
                                                                      ByteView nonce,
                                                                      ByteView ct_and_tag,
                                                                      ByteView ad);

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_AES_GCM_H_
