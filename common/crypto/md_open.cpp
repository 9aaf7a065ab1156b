/*
 * Opens a hash context once the one-time library set-up has succeeded; a set-up error is passed on
 * as it is, a failed open becomes kBackendFailed.
 */
#include <gcrypt.h>

#include "common/crypto/failure_seam.h"
#include "common/crypto/init.h"
#include "common/crypto/internal.h"

namespace zenk::crypto::internal {

std::expected<MdHandle, CryptoError> open_md(int algo, unsigned flags) noexcept {
  if (auto ready = initialise_crypto(); !ready) return std::unexpected(ready.error());
  gcry_md_hd_t raw = nullptr;
  if (crypto_step_fails(CryptoStep::kHashOpen) || gcry_md_open(&raw, algo, flags) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  return MdHandle(raw);
}

}  // namespace zenk::crypto::internal
