// HKDF-SHA256 (RFC 5869) with a fixed 32-byte output.
#ifndef ZENK_COMMON_CRYPTO_HKDF_H_
#define ZENK_COMMON_CRYPTO_HKDF_H_

#include <cstddef>
#include <expected>

#include "common/crypto/byte_view.h"
#include "common/crypto/crypto_error.h"
#include "common/crypto/secret_bytes.h"

namespace zenk::crypto {

inline constexpr std::size_t kHkdf32Bytes = 32;

// hkdf32 returns the first 32 bytes of HKDF-SHA256: PRK = HMAC-SHA256(key =
// `salt`, message = `ikm`), result = HMAC-SHA256(key = PRK, message = `info`
// followed by the byte 0x01). An empty salt acts as 32 zero bytes, as RFC 5869
// requires. Fails only when libgcrypt cannot be used.
[[nodiscard]] std::expected<SecretBytes, CryptoError> hkdf32(ByteView salt, ByteView ikm,
                                                             ByteView info);

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_HKDF_H_
