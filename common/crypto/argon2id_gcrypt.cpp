#include <gcrypt.h>

#include <array>

#include "common/crypto/gcrypt_handles.h"
#include "common/crypto/init.h"
#include "common/crypto/internal.h"

namespace zenk::crypto::internal {
namespace {

CryptoError from_gcrypt(gcry_error_t e) noexcept {
  return gcry_err_code(e) == GPG_ERR_ENOMEM ? CryptoError::kArgon2Memory
                                            : CryptoError::kBackendFailed;
}

}  // namespace

std::expected<SecretBytes, CryptoError> argon2id_gcrypt(const Argon2idInput& in,
                                                        const Argon2Params& params,
                                                        std::size_t out_len) {
  // libgcrypt refuses an empty password outright.
  if (in.password.empty()) return std::unexpected(CryptoError::kArgon2Unsupported);
  if (auto ready = initialise_crypto(); !ready) return std::unexpected(ready.error());

  // unsigned long is 32 bits on Windows; every value here fits in 32 bits
  // (the output length and memory are capped, t and p are 32-bit values).
  const std::array<unsigned long, 4> param{static_cast<unsigned long>(out_len), params.t,
                                           params.m_kib, params.p};
  const void* secret = in.secret.empty() ? nullptr : in.secret.data();
  const void* ad = in.associated_data.empty() ? nullptr : in.associated_data.data();
  gcry_kdf_hd_t raw = nullptr;
  // The block memory is allocated here, with a non-aborting allocation.
  if (gcry_error_t e = gcry_kdf_open(&raw, GCRY_KDF_ARGON2, GCRY_KDF_ARGON2ID, param.data(),
                                     param.size(), in.password.data(), in.password.size(),
                                     in.salt.data(), in.salt.size(), secret, in.secret.size(),
                                     ad, in.associated_data.size());
      e != 0) {
    return std::unexpected(from_gcrypt(e));
  }
  KdfHandle kdf(raw);  // closing wipes the block memory
  // No thread operations: the lanes are computed one after another on the
  // calling thread.
  if (gcry_error_t e = gcry_kdf_compute(kdf.get(), nullptr); e != 0) {
    return std::unexpected(from_gcrypt(e));
  }
  SecretBytes out(out_len);
  if (gcry_error_t e = gcry_kdf_final(kdf.get(), out.size(), out.data()); e != 0) {
    return std::unexpected(from_gcrypt(e));
  }
  return out;
}

}  // namespace zenk::crypto::internal
