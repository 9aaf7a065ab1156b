// Ed25519 signature verification (RFC 8032) in the strict form.
#ifndef ZENK_COMMON_CRYPTO_ED25519_H_
#define ZENK_COMMON_CRYPTO_ED25519_H_

#include <cstddef>

#include "common/crypto/byte_view.h"

namespace zenk::crypto {

inline constexpr std::size_t kEd25519PublicKeyBytes = 32;
inline constexpr std::size_t kEd25519SignatureBytes = 64;

// verify_ed25519 is true when `signature` (R || S) is a valid Ed25519
// signature of `message` under `public_key` (A) by the strict rule: S is
// canonical (below the group order L), A and R are canonical encodings of
// curve points, neither is of small order, and the cofactorless equation
// [S]B = R + [k]A holds, checked as: the recomputed R encodes to the
// signature's R. A public key or signature of another length, or libraries
// that cannot be initialised, give false. An all-zero key never verifies.
[[nodiscard]] bool verify_ed25519(ByteView public_key, ByteView message,
                                  ByteView signature) noexcept;

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_ED25519_H_
