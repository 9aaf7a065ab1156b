// HMAC (RFC 2104) with SHA-1 or SHA-256 over a message given in parts.
#ifndef ZENK_COMMON_CRYPTO_HMAC_H_
#define ZENK_COMMON_CRYPTO_HMAC_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <span>

#include "common/crypto/byte_view.h"
#include "common/crypto/crypto_error.h"
#include "common/crypto/secret_bytes.h"

namespace zenk::crypto {

enum class HmacHash : std::uint8_t { kSha1, kSha256 };

inline constexpr std::size_t kHmacSha1Bytes = 20;
inline constexpr std::size_t kHmacSha256Bytes = 32;

// hmac returns HMAC-`hash` keyed with `key` over the plain concatenation of
// `parts` in order (no lengths or separators between them): 20 bytes for
// SHA-1, 32 for SHA-256. Any key length works, the empty key included.
// Fails only when libgcrypt cannot be used.
[[nodiscard]] std::expected<SecretBytes, CryptoError> hmac(HmacHash hash, ByteView key,
                                                           std::span<const ByteView> parts);
[[nodiscard]] std::expected<SecretBytes, CryptoError> hmac(HmacHash hash, ByteView key,
                                                           std::initializer_list<ByteView> parts);

// hmac_parts returns HMAC-SHA256 keyed with `key` over the concatenation of
// `parts` in order: 32 bytes.
[[nodiscard]] std::expected<SecretBytes, CryptoError> hmac_parts(ByteView key,
                                                                 std::span<const ByteView> parts);
[[nodiscard]] std::expected<SecretBytes, CryptoError> hmac_parts(
    ByteView key, std::initializer_list<ByteView> parts);

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_HMAC_H_
