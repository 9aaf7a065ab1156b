/*
 * Turns each crypto failure code into a fixed English text; the views point at string literals, so
 * they stay valid for the whole run.
 */
#include "common/crypto/crypto_error.h"

namespace zenk::crypto {

std::string_view display_text(CryptoError e) noexcept {
  // With no default label, a compiler that checks enum switches can report an enumerator added
  // without a text.
  switch (e) {
    case CryptoError::kInitFailed: return "crypto libraries could not be initialised";
    case CryptoError::kRandomFailed: return "random source failed";
    case CryptoError::kBadLength: return "wrong key, nonce, salt or output length";
    case CryptoError::kTooLarge: return "input too large";
    case CryptoError::kBadArgon2Params: return "Argon2id settings outside the limits";
    case CryptoError::kArgon2Memory: return "Argon2id memory cannot be allocated";
    case CryptoError::kOpenFailed: return "sealed value does not open";
    case CryptoError::kBackendFailed: return "cryptographic operation failed";
  }
  return "cryptographic operation failed";  // unreachable: the switch is exhaustive
}

}  // namespace zenk::crypto
