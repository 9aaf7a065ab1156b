// Generated Ed25519 verification inputs for the differential test: valid
// signatures and the ways a strict verifier must refuse them, built with
// libsodium's point and scalar helpers, never with the code under test.
#ifndef ZENK_COMMON_CRYPTO_TESTS_ED25519_CASES_H_
#define ZENK_COMMON_CRYPTO_TESTS_ED25519_CASES_H_

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zenk::crypto::testing {

using Point32 = std::array<std::uint8_t, 32>;

struct Ed25519Case {
  Point32 public_key{};
  std::vector<std::uint8_t> message;
  std::array<std::uint8_t, 64> signature{};
};

enum class Ed25519CaseKind : std::uint8_t {
  kValid,             // a signature by a fresh key, messages of 0 to 8 KiB
  kMutated,           // a valid one with a few bytes of key, signature or message changed
  kScalarNearOrder,   // S replaced by L - 1, L, L + 1, S + nL, 2^256 - 1, ...
  kSmallOrderPoint,   // A and/or R one of the 14 small-order encodings, the equation kept
  kTorsionComponent,  // A and R with random torsion parts, S computed for them
  kNonCanonical,      // A or R encoded as y + p, or with y >= p
  kRandomKey,         // random 32 bytes as A, random R, S below L
  kSignFlip,          // the sign bit of A and/or R flipped, S computed for the flipped encodings
};
inline constexpr std::size_t kEd25519CaseKinds = 8;

std::string_view case_kind_name(Ed25519CaseKind kind);

// The case `index` of the stream `seed`: the same pair always gives the same
// case, so a failure can be replayed alone. Its kind is index % kEd25519CaseKinds.
Ed25519Case make_case(std::uint64_t seed, std::uint64_t index);
Ed25519CaseKind case_kind(std::uint64_t index);

// The eight points of order dividing 8, generated from the one order-8
// encoding given: T, 2T, ..., 8T (the last is the neutral element). Empty
// when libsodium refuses an addition.
std::vector<Point32> torsion_points(const Point32& order_eight);

// a + b for little-endian 32-byte numbers; false on overflow past 2^256.
bool add_le(const Point32& a, const Point32& b, Point32& sum);

// The group order L, little-endian.
extern const Point32 kGroupOrder;

}  // namespace zenk::crypto::testing

#endif  // ZENK_COMMON_CRYPTO_TESTS_ED25519_CASES_H_
