#include "common/crypto/ed25519.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/crypto/ed25519_sign.h"
#include "common/crypto/tests/vector_files.h"

namespace zenk::crypto {
namespace {

using testing::hex_bytes;

// The 32-byte encodings (little-endian y, top bit ignored) that name a point
// of small order: the y of the eight torsion points (0, 1, p - 1 and the
// two of order eight) and the non-canonical aliases p and p + 1 of 0 and 1.
// No other y below 2^255 is, or aliases, a small-order y.
constexpr std::array<std::array<std::uint8_t, 32>, 7> kSmallOrderEncodings = {{
    // y = 0: (±sqrt(-1), 0), order 4
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    // y = 1: the neutral element
    {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    // y of the order-8 points (±x, y8)
    {0x26, 0xe8, 0x95, 0x8f, 0xc2, 0xb2, 0x27, 0xb0, 0x45, 0xc3, 0xf4, 0x89, 0xf2, 0xef, 0x98, 0xf0,
     0xd5, 0xdf, 0xac, 0x05, 0xd3, 0xc6, 0x33, 0x39, 0xb1, 0x38, 0x02, 0x88, 0x6d, 0x53, 0xfc, 0x05},
    // y = p - y8: the other two order-8 points
    {0xc7, 0x17, 0x6a, 0x70, 0x3d, 0x4d, 0xd8, 0x4f, 0xba, 0x3c, 0x0b, 0x76, 0x0d, 0x10, 0x67, 0x0f,
     0x2a, 0x20, 0x53, 0xfa, 0x2c, 0x39, 0xcc, 0xc6, 0x4e, 0xc7, 0xfd, 0x77, 0x92, 0xac, 0x03, 0x7a},
    // y = p - 1: (0, -1), order 2
    {0xec, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
    // y = p, an alias of 0
    {0xed, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
    // y = p + 1, an alias of 1
    {0xee, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
     0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f},
}};

// Wycheproof: every "valid" verifies and every "invalid" does not, including
// S >= L (malleability), wrong-length and garbage-padded signatures.
TEST(VerifyEd25519, WycheproofResultsHoldUnderTheStrictRule) {
  const auto doc = testing::read_vector_json("wycheproof/ed25519_test.json");
  ASSERT_TRUE(doc.is_object());
  int run = 0;
  for (const auto& group : doc["testGroups"]) {
    const auto pk = hex_bytes(group["publicKey"]["pk"].get<std::string>());
    for (const auto& t : group["tests"]) {
      SCOPED_TRACE("tcId " + std::to_string(t["tcId"].get<int>()));
      const bool ok = verify_ed25519(pk, hex_bytes(t["msg"].get<std::string>()),
                                     hex_bytes(t["sig"].get<std::string>()));
      EXPECT_EQ(ok, t["result"] == "valid");
      ++run;
    }
  }
  EXPECT_EQ(run, 151);
}

// The Ed25519 edge cases of testdata/ed25519-edge-cases, by array index.
// The file has no verdicts; these are the strict rule's, with the reason for
// each.
struct EdgeCaseVerdict {
  bool accept;
  const char* why;
};
const EdgeCaseVerdict kEdgeCases[] = {
    {false, "0: S = 0 with small-order A and R: both points are refused"},
    {false, "1: A is of small order"},
    {false, "2: R is of small order"},
    {true, "3: A and R have a torsion part but are not of small order; S < L; "
           "the cofactorless equation holds"},
    {false, "4: mixed-order A and R satisfy only the cofactored equation"},
    {false, "5: mixed-order A, R of order L: the cofactorless equation fails"},
    {false, "6: S > L is not canonical"},
    {false, "7: S far above L (high bit set) is not canonical"},
    {false, "8: non-canonical encoding of a small-order R (hashed reduced)"},
    {false, "9: non-canonical encoding of a small-order R (hashed as given)"},
    {false, "10: non-canonical encoding of a small-order A (hashed reduced)"},
    {false, "11: non-canonical encoding of a small-order A (hashed as given)"},
};

TEST(VerifyEd25519, EdgeCasesFollowTheStrictRule) {
  const auto doc = testing::read_vector_json("ed25519-edge-cases/cases.json");
  ASSERT_TRUE(doc.is_array());
  ASSERT_EQ(doc.size(), std::size(kEdgeCases));
  for (std::size_t i = 0; i < doc.size(); ++i) {
    SCOPED_TRACE(kEdgeCases[i].why);
    const auto& c = doc[i];
    // The message is hex text of 32 bytes, signed as those bytes.
    const auto msg = hex_bytes(c["message"].get<std::string>());
    ASSERT_EQ(msg.size(), 32u);
    EXPECT_EQ(verify_ed25519(hex_bytes(c["pub_key"].get<std::string>()), msg,
                             hex_bytes(c["signature"].get<std::string>())),
              kEdgeCases[i].accept);
  }
}

// CCTV: the verdict follows from the flags. A torsion component alone
// (low_order_component_A/R) is fine; small order, non-canonical encodings,
// a residue that only the cofactored equation absorbs, and a k computed from
// re-encoded points all mean refusal.
TEST(VerifyEd25519, CctvVerdictsFollowTheFlags) {
  const auto doc = testing::read_vector_json("cctv-ed25519/ed25519vectors.json");
  ASSERT_TRUE(doc.is_array());
  int accepted = 0, refused = 0;
  for (const auto& c : doc) {
    SCOPED_TRACE("number " + std::to_string(c["number"].get<int>()));
    bool expect_accept = true;
    if (c["flags"].is_array()) {
      for (const auto& f : c["flags"]) {
        if (f != "low_order_component_A" && f != "low_order_component_R") expect_accept = false;
      }
    }
    const std::string msg = c["msg"].get<std::string>();  // plain text, not hex
    const bool ok = verify_ed25519(hex_bytes(c["key"].get<std::string>()), as_bytes(msg),
                                   hex_bytes(c["sig"].get<std::string>()));
    EXPECT_EQ(ok, expect_accept);
    (ok ? accepted : refused) += 1;
  }
  EXPECT_EQ(accepted, 43);
  EXPECT_EQ(refused, 871);
}

TEST(VerifyEd25519, RefusesWrongLengthsAndTheAllZeroKey) {
  const std::vector<std::uint8_t> seed(32, 0x42);
  auto pair = ed25519_keypair_from_seed(seed);
  ASSERT_TRUE(pair.has_value());
  auto sig = ed25519_sign(pair->secret_key.span(), as_bytes("release"));
  ASSERT_TRUE(sig.has_value());
  const ByteView pk = pair->public_key;
  ASSERT_TRUE(verify_ed25519(pk, as_bytes("release"), *sig));

  EXPECT_FALSE(verify_ed25519(pk.first(31), as_bytes("release"), *sig));
  std::vector<std::uint8_t> long_pk(pk.begin(), pk.end());
  long_pk.push_back(0);
  EXPECT_FALSE(verify_ed25519(long_pk, as_bytes("release"), *sig));
  EXPECT_FALSE(verify_ed25519(pk, as_bytes("release"), std::span(*sig).first(63)));
  std::vector<std::uint8_t> long_sig(sig->begin(), sig->end());
  long_sig.push_back(0);
  EXPECT_FALSE(verify_ed25519(pk, as_bytes("release"), long_sig));
  EXPECT_FALSE(verify_ed25519(std::vector<std::uint8_t>(32, 0), as_bytes("release"), *sig));
  EXPECT_FALSE(verify_ed25519(pk, as_bytes("releasf"), *sig));
}

// Each small-order encoding, with either sign bit, as A and as R of a
// signature must be refused.
TEST(VerifyEd25519, RefusesSmallOrderKeysAndR) {
  const std::vector<std::uint8_t> message = {'z', 'e', 'n', 'k'};
  for (const auto& e : kSmallOrderEncodings) {
    for (std::uint8_t sign : {0x00, 0x80}) {
      std::array<std::uint8_t, 32> bad = e;
      bad[31] |= sign;
      SCOPED_TRACE(testing::to_hex(bad));
      std::array<std::uint8_t, 64> sig{};
      std::copy(bad.begin(), bad.end(), sig.begin());  // R = bad, S = 0
      EXPECT_FALSE(verify_ed25519(bad, message, sig));
    }
  }
}

TEST(Ed25519Sign, SeedKeyPairsAreDeterministicAndGeneratedOnesDiffer) {
  const std::vector<std::uint8_t> seed(32, 0x07);
  auto a = ed25519_keypair_from_seed(seed);
  auto b = ed25519_keypair_from_seed(seed);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->public_key, b->public_key);
  EXPECT_EQ(a->secret_key.size(), kEd25519SecretKeyBytes);
  auto s1 = ed25519_sign(a->secret_key.span(), {});
  auto s2 = ed25519_sign(b->secret_key.span(), {});
  ASSERT_TRUE(s1 && s2);
  EXPECT_EQ(*s1, *s2);  // RFC 8032 signatures are deterministic
  EXPECT_TRUE(verify_ed25519(a->public_key, {}, *s1));

  auto g1 = ed25519_generate_keypair();
  auto g2 = ed25519_generate_keypair();
  ASSERT_TRUE(g1 && g2);
  EXPECT_NE(g1->public_key, g2->public_key);

  EXPECT_EQ(ed25519_keypair_from_seed(std::span(seed).first(31)).error(),
            CryptoError::kBadLength);
  EXPECT_EQ(ed25519_sign(std::span(seed).first(32), {}).error(), CryptoError::kBadLength);
}

}  // namespace
}  // namespace zenk::crypto
