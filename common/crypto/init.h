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

// crypto_setup_os_error is the OS error code that kept initialise_crypto
// from asking libgcrypt to set itself up, or 0 when nothing did (the set-up
// ran, or failed for a reason of the libraries' own). libgcrypt 1.10 reads
// /proc/sys/crypto/fips_enabled as it initialises, and aborts the process
// when that read fails for any reason but the file's absence or a denial:
// with no file descriptor or no memory left, for one. initialise_crypto
// tries the same open first and, when it fails so, leaves libgcrypt alone
// and fails with kInitFailed; a program then ends with this code's text
// rather than an abort. Runs initialise_crypto when it has not run yet.
[[nodiscard]] int crypto_setup_os_error() noexcept;

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_INIT_H_
