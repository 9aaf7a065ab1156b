#include "common/crypto/hkdf.h"

#include <array>

#include "common/crypto/hmac.h"

namespace zenk::crypto {

std::expected<SecretBytes, CryptoError> hkdf32(ByteView salt, ByteView ikm, ByteView info) {
  // Extract. (An empty HMAC key equals 32 zero bytes, the RFC's default salt.)
  auto prk = hmac_parts(salt, {ikm});
  if (!prk) return std::unexpected(prk.error());
  // Expand, first and only block: T(1) = HMAC(PRK, info || 0x01).
  static constexpr std::array<std::uint8_t, 1> kCounter{0x01};
  return hmac_parts(prk->span(), {info, kCounter});
}

}  // namespace zenk::crypto
