// A test seam that makes one step of the crypto libraries fail the way the
// library itself reports a failure, so that tests can show that every caller
// refuses and reports rather than accepts or returns an empty success.
//
// It exists only in builds with tests (ZENK_CRYPTO_FAILURE_SEAM, set when
// ZENK_BUILD_TESTS is on): in a release build crypto_step_fails is a
// constant false and the setter is not declared, so no release behaviour
// depends on it. Even where it exists, no export of a library reaches it.
#ifndef ZENK_COMMON_CRYPTO_FAILURE_SEAM_H_
#define ZENK_COMMON_CRYPTO_FAILURE_SEAM_H_

#include <cstdint>

namespace zenk::crypto {

// The steps that can be made to fail.
enum class CryptoStep : std::uint8_t {
  kNone,        // nothing fails
  kSetUp,       // initialise_crypto, as when a library cannot be set up
  kHashOpen,    // opening a hash context (SHA-256, every HMAC and HKDF)
  kCipherOpen,  // opening an AES-256-GCM context
  kVerify,      // libsodium's signature verification reports an error
};

#if ZENK_CRYPTO_FAILURE_SEAM
// set_failing_crypto_step_for_testing makes `step` fail on every thread
// until another call; kNone restores normal work.
void set_failing_crypto_step_for_testing(CryptoStep step) noexcept;
// crypto_step_fails is true while `step` is the failing one.
[[nodiscard]] bool crypto_step_fails(CryptoStep step) noexcept;
#else
[[nodiscard]] constexpr bool crypto_step_fails(CryptoStep) noexcept { return false; }
#endif

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_FAILURE_SEAM_H_
