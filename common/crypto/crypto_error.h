// The closed set of failures of the cryptographic wrappers.
#ifndef ZENK_COMMON_CRYPTO_CRYPTO_ERROR_H_
#define ZENK_COMMON_CRYPTO_CRYPTO_ERROR_H_

#include <cstdint>
#include <string_view>

namespace zenk::crypto {

// Every failure in zenk::crypto is one of these. Callers above this layer
// report all of them as their own `Crypto` kind, except the failures of
// opening a sealed value, which the caller interprets (see sealed.h).
enum class CryptoError : std::uint8_t {
  kInitFailed,        // libsodium or libgcrypt could not be initialised
  kRandomFailed,      // the operating system's random source delivered nothing
  kBadLength,         // a key, nonce, salt or output length the function does not take
  kTooLarge,          // an input beyond the algorithm's size limit
  kBadArgon2Params,   // Argon2id settings outside Argon2's limits
  kArgon2Memory,      // Argon2id memory beyond our maximum or not allocatable
  kOpenFailed,        // a sealed value or AEAD ciphertext did not open
  kBackendFailed,     // the underlying library reported an unexpected error
};

// The fixed display text of `e`.
std::string_view display_text(CryptoError e) noexcept;

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_CRYPTO_ERROR_H_
