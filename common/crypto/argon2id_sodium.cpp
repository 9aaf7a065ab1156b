#include <sodium.h>

#include "common/crypto/init.h"
#include "common/crypto/internal.h"

namespace zenk::crypto::internal {

// The memory size in bytes is computed in size_t; the product targets 64-bit
// systems only.
static_assert(sizeof(std::size_t) >= 8);

std::expected<SecretBytes, CryptoError> argon2id_sodium(const Argon2idInput& in,
                                                        const Argon2Params& params,
                                                        std::size_t out_len) {
  if (auto ready = initialise_crypto(); !ready) return std::unexpected(ready.error());
  SecretBytes out(out_len);
  // crypto_pwhash takes the memory in bytes and the passes as its ops limit;
  // it always runs one lane.
  const unsigned long long opslimit = params.t;
  const std::size_t memlimit = std::size_t{params.m_kib} * 1024;
  static constexpr char kEmpty = 0;
  const char* password =
      in.password.empty() ? &kEmpty : reinterpret_cast<const char*>(in.password.data());
  if (crypto_pwhash(out.data(), out.size(), password, in.password.size(), in.salt.data(),
                    opslimit, memlimit, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    // Every limit crypto_pwhash checks was checked before we got here, so
    // what remains is its memory allocation.
    return std::unexpected(CryptoError::kArgon2Memory);
  }
  return out;
}

}  // namespace zenk::crypto::internal
