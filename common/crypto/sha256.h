// SHA-256 (FIPS 180-4), streaming and one-shot.
#ifndef ZENK_COMMON_CRYPTO_SHA256_H_
#define ZENK_COMMON_CRYPTO_SHA256_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>

#include "common/crypto/byte_view.h"
#include "common/crypto/crypto_error.h"
#include "common/crypto/gcrypt_handles.h"

namespace zenk::crypto {

inline constexpr std::size_t kSha256DigestBytes = 32;
using Sha256Digest = std::array<std::uint8_t, kSha256DigestBytes>;

// Sha256 hashes a message fed in pieces of any size. Move-only.
class Sha256 {
 public:
  // create returns a fresh hasher, or kInitFailed / kBackendFailed when
  // libgcrypt cannot provide one.
  [[nodiscard]] static std::expected<Sha256, CryptoError> create() noexcept;

  // update appends `data` to the message.
  void update(ByteView data) noexcept;

  // finish returns the digest of everything passed to update since creation
  // or the previous finish, and starts a new, empty message.
  [[nodiscard]] Sha256Digest finish() noexcept;

 private:
  explicit Sha256(MdHandle md) noexcept : md_(std::move(md)) {}
  MdHandle md_;
};

// sha256 returns the digest of `data`.
[[nodiscard]] std::expected<Sha256Digest, CryptoError> sha256(ByteView data) noexcept;

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_SHA256_H_
