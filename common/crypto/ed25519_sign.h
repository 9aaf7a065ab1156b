// Ed25519 key generation and signing, for the owner's signing tool and tests.
// The product only verifies (ed25519.h) and never includes this header.
#ifndef ZENK_COMMON_CRYPTO_ED25519_SIGN_H_
#define ZENK_COMMON_CRYPTO_ED25519_SIGN_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>

#include "common/crypto/byte_view.h"
#include "common/crypto/crypto_error.h"
#include "common/crypto/ed25519.h"
#include "common/crypto/secret_bytes.h"

namespace zenk::crypto {

inline constexpr std::size_t kEd25519SeedBytes = 32;
// The expanded secret key: the 32-byte seed followed by the public key.
inline constexpr std::size_t kEd25519SecretKeyBytes = 64;

struct Ed25519KeyPair {
  std::array<std::uint8_t, kEd25519PublicKeyBytes> public_key{};
  SecretBytes secret_key;  // kEd25519SecretKeyBytes
};

// ed25519_keypair_from_seed derives the key pair of a 32-byte seed (RFC 8032
// private key); kBadLength for another seed length.
[[nodiscard]] std::expected<Ed25519KeyPair, CryptoError> ed25519_keypair_from_seed(ByteView seed);

// ed25519_generate_keypair makes a key pair from a seed taken from the
// operating system's random source; kRandomFailed when it delivers nothing.
[[nodiscard]] std::expected<Ed25519KeyPair, CryptoError> ed25519_generate_keypair();

// ed25519_sign returns the 64-byte signature of `message` under `secret_key`
// (kEd25519SecretKeyBytes, else kBadLength).
[[nodiscard]] std::expected<std::array<std::uint8_t, kEd25519SignatureBytes>, CryptoError>
ed25519_sign(ByteView secret_key, ByteView message);

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_ED25519_SIGN_H_
