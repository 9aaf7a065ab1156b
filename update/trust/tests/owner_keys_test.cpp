// The owner key ring: reading key files, the embedded test-flavour ring, and
// the texts of UpdateError.
#include "update/trust/owner_keys.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/codec/base64.h"
#include "testing/core/test_keys.h"
#include "update/trust/update_error.h"

namespace zenk::update {
namespace {

using testing::test_keys;

// Encodes a key as key files hold it, so that ParseCases can build files from the test keys and
// expect the same bytes back.
std::string b64(const PublicKey& key) { return codec::base64_encode<std::string>(key); }

TEST(OwnerKeys, TestFlavourEmbedsTheTestKeys) {
  const auto& k = test_keys();
  const OwnerKeys keys = owner_keys();
  EXPECT_EQ(keys.main, k.main.public_key);
  EXPECT_EQ(keys.backup, k.backup.public_key);
  // An absent test key ends the test here, before the optional is dereferenced.
  ASSERT_TRUE(keys.test.has_value());
  EXPECT_EQ(*keys.test, k.test.public_key);
  EXPECT_FALSE(has_placeholder(keys));
  EXPECT_EQ(owner_keys(), keys);  // rebuilt alike on every call
}

// Failure has two levels. Text that is not JSON gives no ring at all, while JSON with a missing,
// non-string or undecodable member gives a ring in which that key is zero and the other is kept if
// it is good. Length counts too: a 32-byte key takes 44 Base64 characters, the last of them
// padding, so cutting it to 43 makes it unusable, and 31 or 33 bytes are refused although they
// decode.
TEST(OwnerKeys, ParseCases) {
  const auto& k = test_keys();
  const std::string main = b64(k.main.public_key);
  const std::string backup = b64(k.backup.public_key);
  const std::string test = b64(k.test.public_key);
  const PublicKey zero{};
  struct Case {
    const char* name;
    std::string file;
    // The test key comes in beside the file and never from a member of it. White space around it
    // is trimmed, and an unusable one such as "AAAA", which is only 3 bytes, leaves the ring
    // without a test key instead of with a zero one.
    std::optional<std::string> test_key;
    // The braces in the table list test, main and backup in that order. Main and backup have the
    // same type, so the compiler would not notice if they were swapped.
    std::optional<OwnerKeys> expected;
  } cases[] = {
      {"both keys", R"({"_comment":"x","main":")" + main + R"(","backup":")" + backup + "\"}",
       std::nullopt, OwnerKeys{std::nullopt, k.main.public_key, k.backup.public_key}},
      {"keys trimmed", "{\"main\":\" \\t" + main + "\\n\",\"backup\":\"" + backup + " \"}",
       std::nullopt, OwnerKeys{std::nullopt, k.main.public_key, k.backup.public_key}},
      {"with a test key", R"({"main":")" + main + R"(","backup":")" + backup + "\"}",
       "\n" + test + "\n", OwnerKeys{k.test.public_key, k.main.public_key, k.backup.public_key}},
      {"a test member in the file is no test key",
       R"({"main":")" + main + R"(","backup":")" + backup + R"(","test":")" + test + "\"}",
       std::nullopt, OwnerKeys{std::nullopt, k.main.public_key, k.backup.public_key}},
      {"unusable test key", R"({"main":")" + main + "\"}", "AAAA",
       OwnerKeys{std::nullopt, k.main.public_key, zero}},
      {"placeholder file", R"({"_comment":"x","main":"","backup":""})", std::nullopt, OwnerKeys{}},
      {"members missing", "{}", std::nullopt, OwnerKeys{}},
      {"members not strings", R"({"main":1,"backup":null})", std::nullopt, OwnerKeys{}},
      {"not Base64", R"({"main":"not base64!","backup":")" + backup.substr(0, 43) + "\"}",
       std::nullopt, OwnerKeys{}},
      {"31 and 33 bytes",
       R"({"main":")" + codec::base64_encode<std::string>(std::vector<std::uint8_t>(31, 7)) +
           R"(","backup":")" + codec::base64_encode<std::string>(std::vector<std::uint8_t>(33, 7)) + "\"}",
       std::nullopt, OwnerKeys{}},
      {"not an object has no members", "[\"" + main + "\"]", std::nullopt, OwnerKeys{}},
      {"not JSON", "{\"main\":", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_owner_keys(c.file, c.test_key), c.expected);
  }
}

// One zero key among main and backup is enough to mark the ring, whichever of them it is. An
// absent test key does not count, as the last case shows.
TEST(OwnerKeys, PlaceholderIsAnyZeroKey) {
  const auto& k = test_keys();
  EXPECT_TRUE(is_placeholder(PublicKey{}));
  EXPECT_FALSE(is_placeholder(k.main.public_key));
  EXPECT_TRUE(has_placeholder(OwnerKeys{}));
  EXPECT_TRUE(has_placeholder(OwnerKeys{std::nullopt, k.main.public_key, PublicKey{}}));
  EXPECT_TRUE(has_placeholder(OwnerKeys{std::nullopt, PublicKey{}, k.backup.public_key}));
  EXPECT_FALSE(has_placeholder(OwnerKeys{std::nullopt, k.main.public_key, k.backup.public_key}));
}

// The texts are compared in full, so any rewording has to be made here as well. Only format and
// file errors take a detail; the other kinds have one fixed text each.
TEST(UpdateError, DisplayTexts) {
  const struct {
    UpdateError error;
    std::string_view text;
  } cases[] = {
      {UpdateError::format("not JSON"), "format: not JSON"},
      {UpdateError::format(format_detail::kNotSignedFile), "format: not a signed Zenk file"},
      {UpdateError::format(format_detail::kKeyUpdateMain), "format: key-update main"},
      {UpdateError::signature(), "signature"},
      {UpdateError::revoked_key(), "revoked key"},
      {UpdateError::older_than_accepted(), "older than a file already accepted"},
      {UpdateError::wrong_kind(), "wrong kind"},
      {UpdateError::version(), "version"},
      {UpdateError::file("sha256"), "file: sha256"},
      {UpdateError::file("size 1 != 2"), "file: size 1 != 2"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.display_text(), c.text);
}

}  // namespace
}  // namespace zenk::update
