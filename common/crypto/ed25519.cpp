#include "common/crypto/ed25519.h"

#include "common/crypto/ed25519_backends.h"

namespace zenk::crypto {

// The build picks the verifier (CMake option ZENK_ED25519_BACKEND): libsodium
// where it exists, libgcrypt's curve arithmetic where it does not. Both
// refuse wrong lengths themselves.
bool verify_ed25519(ByteView public_key, ByteView message, ByteView signature) noexcept {
#if ZENK_ED25519_BACKEND_GCRYPT
  return internal::verify_ed25519_gcrypt(public_key, message, signature);
#else
  return internal::verify_ed25519_sodium(public_key, message, signature);
#endif
}

}  // namespace zenk::crypto
