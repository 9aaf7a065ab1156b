#include "common/crypto/hkdf.h"

#include <string>

#include <gtest/gtest.h>

#include "common/crypto/tests/vector_files.h"

namespace zenk::crypto {
namespace {

using testing::hex_bytes;

// hkdf32 is HKDF with L = 32, i.e. the first Expand block T(1); every longer
// or shorter output of the same inputs starts with the same bytes, so each
// valid vector checks min(size, 32) bytes. The invalid vectors only ask for
// more than 255 blocks, which a fixed 32-byte output cannot do.
TEST(Hkdf32, MatchesTheWycheproofPrefixOfEveryValidVector) {
  const auto doc = testing::read_vector_json("wycheproof/hkdf_sha256_test.json");
  ASSERT_TRUE(doc.is_object());
  int checked = 0, skipped = 0;
  for (const auto& group : doc["testGroups"]) {
    for (const auto& t : group["tests"]) {
      SCOPED_TRACE("tcId " + std::to_string(t["tcId"].get<int>()));
      if (t["result"] != "valid") {
        EXPECT_GT(t["size"].get<std::size_t>(), 255u * 32u);
        ++skipped;
        continue;
      }
      const auto okm = hex_bytes(t["okm"].get<std::string>());
      auto out = hkdf32(hex_bytes(t["salt"].get<std::string>()),
                        hex_bytes(t["ikm"].get<std::string>()),
                        hex_bytes(t["info"].get<std::string>()));
      ASSERT_TRUE(out.has_value());
      ASSERT_EQ(out->size(), kHkdf32Bytes);
      const std::size_t n = std::min(okm.size(), kHkdf32Bytes);
      EXPECT_EQ(testing::to_hex(out->span().first(n)),
                testing::to_hex(std::span(okm).first(n)));
      ++checked;
    }
  }
  EXPECT_EQ(checked, 83);
  EXPECT_EQ(skipped, 3);
}

TEST(Hkdf32, SaltAndInputKeyMaterialAreNotInterchangeable) {
  const auto a = as_bytes("vault id bytes..");
  const auto b = as_bytes("device key bytes that are longer");
  auto ab = hkdf32(a, b, as_bytes("zenk-vault kek v1"));
  auto ba = hkdf32(b, a, as_bytes("zenk-vault kek v1"));
  ASSERT_TRUE(ab && ba);
  EXPECT_FALSE(constant_time_equal(ab->span(), ba->span()));
}

}  // namespace
}  // namespace zenk::crypto
