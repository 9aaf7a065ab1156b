// The part of an Argon2 context that libargon2 (Linux) and the Argon2 core in
// libsodium (Windows) share: both come from the reference code and name the
// fields alike. Only for argon2id_libargon2.cpp and argon2id_sodium_core.cpp.
#ifndef ZENK_COMMON_CRYPTO_ARGON2_CONTEXT_H_
#define ZENK_COMMON_CRYPTO_ARGON2_CONTEXT_H_

#include <cstdint>

#include "common/crypto/argon2id.h"
#include "common/crypto/secret_bytes.h"

namespace zenk::crypto::internal {

// fill_argon2_context points `context` at the inputs of `in`, the settings of
// `params` and the output `out`, with one thread. The views of `in` must
// outlive the computation; every length was checked to fit 32 bits. Both
// libraries take non-const input pointers but only write through them with
// the ARGON2_FLAG_CLEAR_PASSWORD and _SECRET flags, which we never set.
template <typename Context>
void fill_argon2_context(Context& context, const Argon2idInput& in, const Argon2Params& params,
                         SecretBytes& out) {
  const auto pointer = [](ByteView v) {
    return v.empty() ? nullptr : const_cast<std::uint8_t*>(v.data());
  };
  context.out = out.data();
  context.outlen = static_cast<std::uint32_t>(out.size());
  context.pwd = pointer(in.password);
  context.pwdlen = static_cast<std::uint32_t>(in.password.size());
  context.salt = pointer(in.salt);
  context.saltlen = static_cast<std::uint32_t>(in.salt.size());
  context.secret = pointer(in.secret);
  context.secretlen = static_cast<std::uint32_t>(in.secret.size());
  context.ad = pointer(in.associated_data);
  context.adlen = static_cast<std::uint32_t>(in.associated_data.size());
  context.t_cost = params.t;
  context.m_cost = params.m_kib;
  context.lanes = params.p;
  // The lanes are computed one after another on the calling thread, on both
  // targets (libsodium's core has no threads).
  context.threads = 1;
}

}  // namespace zenk::crypto::internal

#endif  // ZENK_COMMON_CRYPTO_ARGON2_CONTEXT_H_
