/*
 * Checks AES-256-GCM sealing and opening in two ways: against the Wycheproof vectors, where both
 * the exact output and the refusals count, and against keys, nonces and ciphertexts of the wrong
 * length, where the kind of error counts too.
 */
#include "common/crypto/aes_gcm.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/crypto/tests/vector_files.h"

namespace zenk::crypto {
namespace {

using testing::hex_bytes;
using testing::to_hex;

// Only the shape we use is in scope: 256-bit key, 96-bit IV, 128-bit tag.
// Valid cases must seal to ct || tag and open back to msg; invalid ones
// (modified tags and the like) must not open.
TEST(Aes256Gcm, WycheproofVectorsWithTwelveByteNonces) {
  const auto doc = testing::read_vector_json("wycheproof/aes_gcm_test.json");
  ASSERT_TRUE(doc.is_object());
  int valid = 0, invalid = 0;
  for (const auto& group : doc["testGroups"]) {
    // The vector file gives sizes in bits: 256, 96 and 128 are 32, 12 and 16 bytes.
    if (group["keySize"] != 256 || group["ivSize"] != 96 || group["tagSize"] != 128) continue;
    for (const auto& t : group["tests"]) {
      SCOPED_TRACE("tcId " + std::to_string(t["tcId"].get<int>()));
      const auto key = hex_bytes(t["key"].get<std::string>());
      const auto iv = hex_bytes(t["iv"].get<std::string>());
      const auto aad = hex_bytes(t["aad"].get<std::string>());
      const auto msg = hex_bytes(t["msg"].get<std::string>());
      auto ct_and_tag = hex_bytes(t["ct"].get<std::string>());
      const auto tag = hex_bytes(t["tag"].get<std::string>());
      ct_and_tag.insert(ct_and_tag.end(), tag.begin(), tag.end());

      // Opened before the verdict is looked at, since valid and invalid cases both judge this
      // result.
      auto opened = aes256_gcm_open(key, iv, ct_and_tag, aad);
      if (t["result"] == "valid") {
        auto sealed = aes256_gcm_seal(key, iv, msg, aad);
        ASSERT_TRUE(sealed.has_value());
        // With key and nonce given, GCM has just one right output, so the bytes can be compared
        // directly.
        EXPECT_EQ(to_hex(*sealed), to_hex(ct_and_tag));
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(to_hex(opened->span()), to_hex(msg));
        ++valid;
      } else {
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error(), CryptoError::kOpenFailed);
        ++invalid;
      }
    }
  }
  // The exact counts keep the test from passing on a file whose groups were all skipped by the
  // size filter.
  EXPECT_EQ(valid, 39);
  EXPECT_EQ(invalid, 27);
}

TEST(Aes256Gcm, RefusesWrongKeyAndNonceLengthsAndShortCiphertexts) {
  const std::vector<std::uint8_t> key(32, 7), nonce(12, 9);
  auto good = aes256_gcm_seal(key, nonce, as_bytes("x"), {});
  ASSERT_TRUE(good.has_value());
  ASSERT_EQ(good->size(), 1 + kGcmTagBytes);

  const std::vector<std::uint8_t> short_key(16, 7), long_key(33, 7);
  const std::vector<std::uint8_t> short_nonce(11, 9), long_nonce(13, 9);
  // Each pair has one wrong length and one right one, so a refusal can only come from the wrong
  // one. The 16-byte key would suit AES-128 and must still be refused.
  for (const auto& [k, n] : {std::pair{short_key, nonce}, std::pair{long_key, nonce},
                             std::pair{key, short_nonce}, std::pair{key, long_nonce}}) {
    auto sealed = aes256_gcm_seal(k, n, as_bytes("x"), {});
    ASSERT_FALSE(sealed.has_value());
    EXPECT_EQ(sealed.error(), CryptoError::kBadLength);
    auto opened = aes256_gcm_open(k, n, *good, {});
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), CryptoError::kBadLength);
  }
  // Anything shorter than the tag cannot be a ciphertext.
  auto truncated = aes256_gcm_open(key, nonce, std::span(*good).first(kGcmTagBytes - 1), {});
  // Here 15 of the 17 bytes were passed, with key and nonce of the right length, so the error is
  // kOpenFailed and not kBadLength.
  ASSERT_FALSE(truncated.has_value());
  EXPECT_EQ(truncated.error(), CryptoError::kOpenFailed);
}

}  // namespace
}  // namespace zenk::crypto
