// Argon2id for what crypto_pwhash does not take, on Linux: Debian's libargon2,
// the reference implementation.
#include <argon2.h>

#include "common/crypto/argon2_context.h"
#include "common/crypto/internal.h"

namespace zenk::crypto::internal {

std::expected<SecretBytes, CryptoError> argon2id_lanes(const Argon2idInput& in,
                                                       const Argon2Params& params,
                                                       std::size_t out_len) {
  SecretBytes out(out_len);
  argon2_context context{};
  fill_argon2_context(context, in, params, out);
  context.version = ARGON2_VERSION_13;
  // libargon2 wipes its block memory before freeing it by default.
  context.flags = ARGON2_DEFAULT_FLAGS;
  const int rc = argon2_ctx(&context, Argon2_id);
  if (rc == ARGON2_MEMORY_ALLOCATION_ERROR) return std::unexpected(CryptoError::kArgon2Memory);
  if (rc != ARGON2_OK) return std::unexpected(CryptoError::kBackendFailed);
  return out;
}

}  // namespace zenk::crypto::internal
