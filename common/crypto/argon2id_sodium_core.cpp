// Argon2id for what crypto_pwhash does not take, on Windows: the Argon2 core
// inside our build of libsodium (scripts/mingw-libsodium), whose argon2_ctx
// computes any number of lanes, a secret and associated data. Debian's
// libargon2 has no build for the target; libsodium's core is the same
// reference code, from the same source package as the rest of libsodium
// there, and declared by that source's own header.
extern "C" {
#include <argon2.h>
}

#include "common/crypto/argon2_context.h"
#include "common/crypto/init.h"
#include "common/crypto/internal.h"

namespace zenk::crypto::internal {

std::expected<SecretBytes, CryptoError> argon2id_lanes(const Argon2idInput& in,
                                                       const Argon2Params& params,
                                                       std::size_t out_len) {
  // sodium_init picks the block function (SSSE3, AVX2, AVX-512) of the core.
  if (auto ready = initialise_crypto(); !ready) return std::unexpected(ready.error());
  SecretBytes out(out_len);
  argon2_context context{};
  fill_argon2_context(context, in, params, out);
  // Unlike libargon2, the core wipes its block memory only when asked.
  context.flags = ARGON2_FLAG_CLEAR_MEMORY;
  const int rc = argon2_ctx(&context, Argon2_id);
  if (rc == ARGON2_MEMORY_ALLOCATION_ERROR) return std::unexpected(CryptoError::kArgon2Memory);
  if (rc != ARGON2_OK) return std::unexpected(CryptoError::kBackendFailed);
  return out;
}

}  // namespace zenk::crypto::internal
