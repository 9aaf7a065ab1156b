/*
 * Checks Argon2id requests and hands them to one of two back ends. password_key fixes the salt and
 * output lengths, then goes through argon2id, which tests settings, lengths and input sizes before
 * it picks a back end, so refused values reach neither.
 */
#include "common/crypto/argon2id.h"

#include "common/crypto/internal.h"

namespace zenk::crypto {
namespace {

// Argon2 encodes every input length in 32 bits.
constexpr std::uint64_t kMaxInputBytes = 0xFFFFFFFF;

// crypto_pwhash has no parameter for lanes, secret or associated data and takes a fixed-size salt,
// so other requests need argon2id_lanes.
bool sodium_serves(const Argon2idInput& in, const Argon2Params& params) {
  return params.p == 1 && in.secret.empty() && in.associated_data.empty() &&
         in.salt.size() == kPasswordSaltBytes;
}

}  // namespace

std::expected<void, CryptoError> check_argon2_params(const Argon2Params& params) noexcept {
  // With p = 4, an m_kib of 31 is refused and 32 passes.
  if (params.p < 1 || params.p > kArgon2MaxLanes || params.t == 0 || params.m_kib < 8 ||
      params.m_kib < std::uint64_t{8} * params.p) {
    return std::unexpected(CryptoError::kBadArgon2Params);
  }
  if (params.m_kib > kArgon2MaxMemoryKib) return std::unexpected(CryptoError::kArgon2Memory);
  return {};
}

std::expected<SecretBytes, CryptoError> argon2id(const Argon2idInput& in,
                                                 const Argon2Params& params,
                                                 std::size_t out_len) {
  if (auto ok = check_argon2_params(params); !ok) return std::unexpected(ok.error());
  if (in.salt.size() < kArgon2MinSaltBytes || out_len < kArgon2MinOutputBytes ||
      out_len > kArgon2MaxOutputBytes) {
    return std::unexpected(CryptoError::kBadLength);
  }
  // fill_argon2_context casts these sizes to 32 bits, which would silently truncate a longer
  // input.
  for (ByteView v : {in.password, in.salt, in.secret, in.associated_data}) {
    if (v.size() > kMaxInputBytes) return std::unexpected(CryptoError::kTooLarge);
  }
  if (sodium_serves(in, params)) return internal::argon2id_sodium(in, params, out_len);
  return internal::argon2id_lanes(in, params, out_len);
}

std::expected<SecretBytes, CryptoError> password_key(ByteView password, ByteView salt,
                                                     const Argon2Params& params) {
  // argon2id by itself accepts salts from 8 bytes up.
  if (salt.size() != kPasswordSaltBytes) return std::unexpected(CryptoError::kBadLength);
  return argon2id(Argon2idInput{.password = password, .salt = salt}, params, kPasswordKeyBytes);
}

}  // namespace zenk::crypto
