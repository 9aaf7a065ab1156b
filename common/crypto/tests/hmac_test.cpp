/*
 * Checks HMAC against published vectors and against identities that need no vectors. The
 * parameterised test runs once per Wycheproof file: it decodes key, message and tag from hex,
 * recomputes the MAC and compares the verdict with the file's. The remaining tests compare MACs
 * with each other, to show that neither the split into parts nor trailing zeros in a short key
 * change the result.
 */
#include "common/crypto/hmac.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "common/crypto/tests/vector_files.h"

namespace zenk::crypto {
namespace {

using testing::hex_bytes;

struct WycheproofMacFile {
  const char* name;
  const char* path;
  HmacHash hash;
  // The exact number of vectors in the file, so that a truncated file or a skipped group fails
  // instead of passing with fewer checks.
  int expected_tests;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct.
void PrintTo(const WycheproofMacFile& file, std::ostream* os) { *os << file.path; }

class WycheproofHmac : public ::testing::TestWithParam<WycheproofMacFile> {};

// Each vector compares the leading tagSize/8 bytes of the HMAC with "tag";
// an invalid case is a modified tag that must not match.
TEST_P(WycheproofHmac, MatchesEveryVector) {
  const auto doc = testing::read_vector_json(GetParam().path);
  ASSERT_TRUE(doc.is_object());
  int run = 0;
  for (const auto& group : doc["testGroups"]) {
    // tagSize is in bits: 128 gives 16 bytes.
    const std::size_t tag_bytes = group["tagSize"].get<std::size_t>() / 8;
    for (const auto& t : group["tests"]) {
      SCOPED_TRACE("tcId " + std::to_string(t["tcId"].get<int>()));
      const auto key = hex_bytes(t["key"].get<std::string>());
      const auto msg = hex_bytes(t["msg"].get<std::string>());
      const auto tag = hex_bytes(t["tag"].get<std::string>());
      auto mac = hmac(GetParam().hash, key, {msg});
      ASSERT_TRUE(mac.has_value());
      // Taking first(tag_bytes) of a shorter span is undefined, so this must stop the test before
      // the comparison.
      ASSERT_LE(tag_bytes, mac->size());
      const bool match = tag.size() == tag_bytes &&
                         constant_time_equal(mac->span().first(tag_bytes), tag);
      EXPECT_EQ(match, t["result"] == "valid");
      ++run;
    }
  }
  EXPECT_EQ(run, GetParam().expected_tests);
}

// The lambda's result becomes the test name's suffix, so each name must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, WycheproofHmac,
    ::testing::Values(
        WycheproofMacFile{"Sha1", "wycheproof/hmac_sha1_test.json", HmacHash::kSha1, 170},
        WycheproofMacFile{"Sha256", "wycheproof/hmac_sha256_test.json", HmacHash::kSha256, 174}),
    [](const auto& file) { return std::string(file.param.name); });

// Part boundaries leave no trace in the MAC: "...|a" followed by "d" gives the same result as
// "...|ad". A caller that needs the boundaries to count must put separators or lengths into the
// parts.
TEST(HmacParts, PartsAreConcatenatedWithoutFraming) {
  const auto key = as_bytes("commitment key");
  auto whole = hmac_parts(key, {as_bytes("zenk-vault key-commitment v1|ad")});
  auto split = hmac_parts(key, {as_bytes("zenk-vault key-"), as_bytes(""),
                                as_bytes("commitment v1|"), as_bytes("ad")});
  auto moved = hmac_parts(key, {as_bytes("zenk-vault key-commitment v1|a"), as_bytes("d")});
  ASSERT_TRUE(whole && split && moved);
  EXPECT_EQ(whole->size(), kHmacSha256Bytes);
  EXPECT_TRUE(constant_time_equal(whole->span(), split->span()));
  EXPECT_TRUE(constant_time_equal(whole->span(), moved->span()));
  // No parts at all is the empty message.
  auto none = hmac_parts(key, std::span<const ByteView>{});
  auto empty = hmac_parts(key, {as_bytes("")});
  ASSERT_TRUE(none && empty);
  EXPECT_TRUE(constant_time_equal(none->span(), empty->span()));
}

TEST(Hmac, EmptyKeyEqualsAllZeroKey) {
  // HMAC zero-pads the key to the block size (64 bytes for both hashes).
  const std::vector<std::uint8_t> zeros(64, 0);
  for (HmacHash hash : {HmacHash::kSha1, HmacHash::kSha256}) {
    auto empty_key = hmac(hash, {}, {as_bytes("message")});
    auto zero_key = hmac(hash, zeros, {as_bytes("message")});
    ASSERT_TRUE(empty_key && zero_key);
    EXPECT_TRUE(constant_time_equal(empty_key->span(), zero_key->span()));
  }
}

}  // namespace
}  // namespace zenk::crypto
