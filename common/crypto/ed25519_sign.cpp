/*
 * Makes Ed25519 key pairs and detached signatures with libsodium. Random generation only draws a
 * seed and hands it to the seeded derivation, so both ways build keys by one path. Each result
 * comes back by value, or as an error code.
 */
#include "common/crypto/ed25519_sign.h"

#include <sodium.h>

#include "common/crypto/init.h"

namespace zenk::crypto {

static_assert(kEd25519SeedBytes == crypto_sign_SEEDBYTES);
static_assert(kEd25519SecretKeyBytes == crypto_sign_SECRETKEYBYTES);

std::expected<Ed25519KeyPair, CryptoError> ed25519_keypair_from_seed(ByteView seed) {
  // libsodium receives a bare pointer without a length, so a short seed must be refused here or it
  // would read past the end.
  if (seed.size() != kEd25519SeedBytes) return std::unexpected(CryptoError::kBadLength);
  if (auto ready = initialise_crypto(); !ready) return std::unexpected(ready.error());
  Ed25519KeyPair pair;
  pair.secret_key = SecretBytes(kEd25519SecretKeyBytes);
  if (crypto_sign_seed_keypair(pair.public_key.data(), pair.secret_key.data(), seed.data()) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  return pair;
}

std::expected<Ed25519KeyPair, CryptoError> ed25519_generate_keypair() {
  // The seed comes from our own random source rather than crypto_sign_keypair,
  // because libsodium aborts the process when its generator fails.
  SecretBytes seed(kEd25519SeedBytes);
  if (!fill_random(seed.span())) return std::unexpected(CryptoError::kRandomFailed);
  return ed25519_keypair_from_seed(seed.span());
}

std::expected<std::array<std::uint8_t, kEd25519SignatureBytes>, CryptoError> ed25519_sign(
    ByteView secret_key, ByteView message) {
  if (secret_key.size() != kEd25519SecretKeyBytes) return std::unexpected(CryptoError::kBadLength);
  if (auto ready = initialise_crypto(); !ready) return std::unexpected(ready.error());
  std::array<std::uint8_t, kEd25519SignatureBytes> sig{};
  static constexpr unsigned char kEmpty = 0;
  // An empty view may hold a null pointer; a real byte, passed with length zero, stands in for it.
  const unsigned char* msg = message.empty() ? &kEmpty : message.data();
  if (crypto_sign_detached(sig.data(), nullptr, msg, message.size(), secret_key.data()) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  return sig;
}

}  // namespace zenk::crypto
