// One-time set-up of libsodium and libgcrypt.
#ifndef ZENK_COMMON_CRYPTO_INIT_H_
#define ZENK_COMMON_CRYPTO_INIT_H_

#include <expected>

#include "common/crypto/crypto_error.h"

namespace zenk::crypto {

// initialise_crypto prepares both libraries the first time any thread calls
// it and returns the outcome of that first attempt on every later call. Every
// function in zenk::crypto that uses a library calls it first, so callers
// never need to; a program may call it early to fail fast. Never aborts:
// a library that cannot be set up yields CryptoError::kInitFailed.
[[nodiscard]] std::expected<void, CryptoError> initialise_crypto() noexcept;

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_INIT_H_
