#include "common/crypto/ed25519.h"

#include <sodium.h>

#include "common/crypto/failure_seam.h"
#include "common/crypto/init.h"

namespace zenk::crypto {

static_assert(kEd25519PublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(kEd25519SignatureBytes == crypto_sign_BYTES);

bool verify_ed25519(ByteView public_key, ByteView message, ByteView signature) noexcept {
  if (public_key.size() != kEd25519PublicKeyBytes || signature.size() != kEd25519SignatureBytes) {
    return false;
  }
  if (!initialise_crypto()) return false;
  // libsodium's verifier is the strict one (built without ED25519_COMPAT, on
  // Linux and in our Windows build of it alike): it refuses S >= L,
  // non-canonical and small-order A and R, and compares the recomputed R
  // with the signature's without the cofactor.
  static constexpr unsigned char kEmpty = 0;
  const unsigned char* msg = message.empty() ? &kEmpty : message.data();
  const int verified =
      crypto_step_fails(CryptoStep::kVerify)
          ? -1
          : crypto_sign_verify_detached(signature.data(), msg, message.size(), public_key.data());
  return verified == 0;
}

}  // namespace zenk::crypto
