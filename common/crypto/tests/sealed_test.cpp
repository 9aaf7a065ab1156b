/*
 * Tests sealing and opening under a fixed key: the shape of a sealed value, its commitment, and
 * the inputs that must be refused. Most tests seal through seal_or_fail, then open the result with
 * open_bytes or open_key, either unchanged or after altering one input. The commitment is also
 * recomputed with libsodium, so an error in the HMAC code used for sealing cannot hide by
 * appearing on both sides.
 */
#include "common/crypto/sealed.h"

#include <sodium.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/crypto/tests/vector_files.h"

namespace zenk::crypto {
namespace {

using testing::to_hex;

const std::vector<std::uint8_t> kKey(32, 0x5a);
// The two contexts differ only in "totp" against "dek", so a value that fails to open under the
// other one shows that the purpose label alone is binding.
const std::string kTotpAd = "zenk-vault totp v1|00112233445566778899aabbccddeeff|131072|3|1|Sha1|6|30";
const std::string kDekAd = "zenk-vault dek v1|00112233445566778899aabbccddeeff|131072|3|1|Sha1|6|30";

// Uses EXPECT because ASSERT needs a function returning void. After a failure the caller carries
// on with an empty Sealed, so its own checks may fail as well.
Sealed seal_or_fail(ByteView plaintext, const std::string& ad = kTotpAd) {
  auto sealed = seal_bytes(kKey, plaintext, as_bytes(ad));
  EXPECT_TRUE(sealed.has_value());
  return sealed.value_or(Sealed{});
}

TEST(Sealed, RoundTripHasTheDocumentedShape) {
  const std::vector<std::uint8_t> secret(32, 0xc3);
  const Sealed a = seal_or_fail(secret);
  EXPECT_EQ(a.nonce.size(), kSealNonceBytes);
  // The tag is stored at the end of ct, which is why the tampering case for the tag changes
  // ct.back().
  EXPECT_EQ(a.ct.size(), secret.size() + kSealTagBytes);
  EXPECT_EQ(a.commit.size(), kSealCommitBytes);

  auto opened = open_bytes(kKey, a, as_bytes(kTotpAd));
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(to_hex(opened->span()), to_hex(secret));
  auto key = open_key(kKey, a, as_bytes(kTotpAd));
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(to_hex(key->span()), to_hex(secret));

  // A second sealing draws a new nonce, so the ciphertext differs, but the
  // commitment depends only on key and associated data.
  const Sealed b = seal_or_fail(secret);
  EXPECT_NE(a.nonce, b.nonce);
  EXPECT_NE(a.ct, b.ct);
  EXPECT_EQ(a.commit, b.commit);
}

TEST(Sealed, CommitIsHmacSha256OfLabelThenAssociatedData) {
  // Checked against libsodium's HMAC-SHA256, independent of our own.
  const Sealed s = seal_or_fail(as_bytes("x"));
  crypto_auth_hmacsha256_state st;
  crypto_auth_hmacsha256_init(&st, kKey.data(), kKey.size());
  // The label and the associated data are fed with no separator or length between them, so the
  // order of these two updates is part of the format.
  crypto_auth_hmacsha256_update(&st, as_bytes(kKeyCommitmentLabel).data(),
                                kKeyCommitmentLabel.size());
  crypto_auth_hmacsha256_update(&st, as_bytes(kTotpAd).data(), kTotpAd.size());
  std::vector<std::uint8_t> expected(crypto_auth_hmacsha256_BYTES);
  crypto_auth_hmacsha256_final(&st, expected.data());
  EXPECT_EQ(to_hex(s.commit), to_hex(expected));
  // Pins the label's length; changing the label would change the commitment of every value sealed
  // afterwards.
  EXPECT_EQ(kKeyCommitmentLabel.size(), 28u);
}

// GCM adds no padding, so zero bytes of plaintext leave only the tag. Opening it must give a
// successful empty result, distinct from an error.
TEST(Sealed, EmptyPlaintextIsJustTheTag) {
  const Sealed s = seal_or_fail({});
  EXPECT_EQ(s.ct.size(), kSealTagBytes);
  auto opened = open_bytes(kKey, s, as_bytes(kTotpAd));
  ASSERT_TRUE(opened.has_value());
  EXPECT_TRUE(opened->empty());
}

struct Tamper {
  const char* what;
  // Edits a freshly sealed value in place, before it is opened.
  std::function<void(Sealed&)> change;
};

// Each case damages one thing; every one must be the same kOpenFailed.
TEST(Sealed, EveryTamperingFailsToOpenTheSameWay) {
  const std::vector<std::uint8_t> secret(32, 0x11);
  const Tamper cases[] = {
      {"nonce byte flipped", [](Sealed& s) { s.nonce[5] ^= 1; }},
      {"ciphertext byte flipped", [](Sealed& s) { s.ct[0] ^= 0x80; }},
      {"tag byte flipped", [](Sealed& s) { s.ct.back() ^= 1; }},
      {"commit byte flipped", [](Sealed& s) { s.commit[31] ^= 1; }},
      {"nonce of 11 bytes", [](Sealed& s) { s.nonce.pop_back(); }},
      {"nonce of 13 bytes", [](Sealed& s) { s.nonce.push_back(0); }},
      {"commit of 31 bytes", [](Sealed& s) { s.commit.pop_back(); }},
      {"commit of 33 bytes", [](Sealed& s) { s.commit.push_back(0); }},
      {"ciphertext of 15 bytes", [](Sealed& s) { s.ct.resize(15); }},
      {"ciphertext empty", [](Sealed& s) { s.ct.clear(); }},
      {"ciphertext one byte shorter", [](Sealed& s) { s.ct.pop_back(); }},
      {"ciphertext one byte longer", [](Sealed& s) { s.ct.push_back(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Seals anew for each case, so that damage from one case does not carry over into the next.
    Sealed s = seal_or_fail(secret);
    c.change(s);
    auto opened = open_bytes(kKey, s, as_bytes(kTotpAd));
    // Must be an ASSERT: error() may only be read when there is no value.
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), CryptoError::kOpenFailed);
    // For open_key only the refusal is checked here, not the error code.
    EXPECT_FALSE(open_key(kKey, s, as_bytes(kTotpAd)).has_value());
  }
}

// Changes one input at a time: a key with one bit flipped, a key one byte short, the other
// purpose's context, and an empty context. The sealed value itself stays intact, so each refusal
// comes from the changed input.
TEST(Sealed, OpensOnlyWithItsKeyAndItsAssociatedData) {
  const Sealed s = seal_or_fail(std::vector<std::uint8_t>(32, 0x22), kTotpAd);
  std::vector<std::uint8_t> other_key = kKey;
  other_key[0] ^= 1;
  const std::vector<std::uint8_t> short_key(31, 0x5a);
  EXPECT_FALSE(open_bytes(other_key, s, as_bytes(kTotpAd)).has_value());
  EXPECT_FALSE(open_bytes(short_key, s, as_bytes(kTotpAd)).has_value());
  EXPECT_FALSE(open_bytes(kKey, s, as_bytes(kDekAd)).has_value());
  EXPECT_FALSE(open_bytes(kKey, s, {}).has_value());
}

TEST(Sealed, OpenKeyWantsExactlyThirtyTwoBytes) {
  for (std::size_t n : {0u, 31u, 33u, 64u}) {
    SCOPED_TRACE(n);
    const Sealed s = seal_or_fail(std::vector<std::uint8_t>(n, 0x33));
    // The same value opens as plain bytes, so the refusal by open_key below is due to the
    // plaintext's length and not to failed authentication.
    EXPECT_TRUE(open_bytes(kKey, s, as_bytes(kTotpAd)).has_value());
    auto key = open_key(kKey, s, as_bytes(kTotpAd));
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error(), CryptoError::kOpenFailed);
  }
}

TEST(Sealed, SealRefusesKeysOfOtherLengths) {
  // 31 and 33 sit on either side of the accepted 32. 16 would be a valid AES-128 key length but is
  // refused too.
  for (std::size_t n : {0u, 16u, 31u, 33u}) {
    auto s = seal_bytes(std::vector<std::uint8_t>(n, 1), as_bytes("x"), {});
    ASSERT_FALSE(s.has_value());
    EXPECT_EQ(s.error(), CryptoError::kBadLength);
  }
}

}  // namespace
}  // namespace zenk::crypto
