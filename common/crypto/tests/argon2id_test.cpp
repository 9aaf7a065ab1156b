/*
 * Pins Argon2id to known outputs and checks its limits. A small parser reads the RFC 9106 trace
 * for the case with secret and associated data; fixed tables then hold both back ends, and the
 * public argon2id that chooses between them, to the same bytes. The password_key tests cover what
 * that function adds or narrows: its fixed output size, its stricter salt length and the errors
 * for settings out of range.
 */
#include "common/crypto/argon2id.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/crypto/internal.h"
#include "common/crypto/tests/vector_files.h"

namespace zenk::crypto {
namespace {

using testing::to_hex;

// Sixteen bytes is the one salt length that password_key and the libsodium back end take. The
// expected values in the tables below depend on these bytes, so changing them invalidates those
// values.
const std::vector<std::uint8_t> kSalt(16, 0x02);

// The reference implementation's trace of the RFC 9106 Argon2id vector:
// the header line with the settings, the inputs as "Name[len]: hex bytes",
// and the expected "Tag:" line; the block dumps in between are skipped.
struct Rfc9106Vector {
  Argon2Params params;
  std::size_t tag_len = 0;
  std::vector<std::uint8_t> password, salt, secret, ad, tag;
};

// Extraction with >> skips the white space between bytes, so "01 02 03" is joined to "010203"
// before it is decoded.
std::vector<std::uint8_t> spaced_hex(const std::string& text) {
  std::istringstream in(text);
  std::string hex, byte;
  while (in >> byte) hex += byte;
  return testing::hex_bytes(hex);
}

Rfc9106Vector read_rfc9106_vector() {
  Rfc9106Vector v;
  std::istringstream in(testing::read_vector_file("argon2/argon2id"));
  std::string line;
  // Captures `line` by reference and so works on the line read last. For "Salt[16]: 02 02" it
  // returns " 02 02", whose leading space spaced_hex ignores.
  auto after_colon = [&](std::size_t prefix) { return line.substr(line.find(':', prefix) + 1); };
  while (std::getline(in, line)) {
    unsigned m = 0, t = 0, p = 0, tag_len = 0;
    // All four numbers must convert for the line to count as the header; any other line falls
    // through to the prefix tests, and one that matches none of them is dropped.
    if (std::sscanf(line.c_str(),
                    "Memory: %u KiB, Iterations: %u, Parallelism: %u lanes, Tag length: %u bytes",
                    &m, &t, &p, &tag_len) == 4) {
      v.params = {m, t, p};
      v.tag_len = tag_len;
    } else if (line.starts_with("Password[")) {
      v.password = spaced_hex(after_colon(0));
    } else if (line.starts_with("Salt[")) {
      v.salt = spaced_hex(after_colon(0));
    } else if (line.starts_with("Secret[")) {
      v.secret = spaced_hex(after_colon(0));
    } else if (line.starts_with("Associated data[")) {
      v.ad = spaced_hex(after_colon(0));
    } else if (line.starts_with("Tag:")) {
      v.tag = spaced_hex(after_colon(0));
    }
  }
  return v;
}

TEST(Argon2id, Rfc9106VectorWithSecretAndAssociatedData) {
  const Rfc9106Vector v = read_rfc9106_vector();
  // A line the parser missed would leave a zero or an empty vector, so these checks stop at a
  // misread file before Argon2 gets the blame. The 32 KiB are the least that four lanes allow, at
  // 8 KiB each.
  ASSERT_EQ(v.params.m_kib, 32u);
  ASSERT_EQ(v.params.t, 3u);
  ASSERT_EQ(v.params.p, 4u);
  ASSERT_EQ(v.tag_len, 32u);
  ASSERT_EQ(v.password.size(), 32u);
  ASSERT_EQ(v.secret.size(), 8u);
  ASSERT_EQ(v.ad.size(), 12u);
  ASSERT_EQ(v.tag.size(), 32u);
  // Four lanes, a secret and associated data are each beyond the libsodium back end, so this case
  // exercises the reference code.
  auto out = argon2id({.password = v.password, .salt = v.salt, .secret = v.secret,
                       .associated_data = v.ad},
                      v.params, v.tag_len);
  ASSERT_TRUE(out.has_value()) << display_text(out.error());
  EXPECT_EQ(to_hex(out->span()), to_hex(v.tag));
}

// One lane runs on crypto_pwhash, the rest on the reference code that the RFC
// vector above pins. On one lane both must agree to the byte: the expected
// values are libsodium's crypto_pwhash outputs, and both targets are held
// to them.
TEST(Argon2id, CryptoPwhashAndTheReferenceCodeAgreeOnOneLane) {
  struct Case {
    std::string password;
    Argon2Params params;
    std::size_t out_len;
    const char* sodium_hex;
  };
  // The cases vary password length, non-ASCII text, memory, passes and output length, but keep one
  // lane, which is all that the libsodium back end accepts.
  const Case cases[] = {
      {"p", {8, 1, 1}, 32, "9bae64ebcc560050430dc7d81278414dba4e69c5689f8a87e8cbffd1ec236d8f"},
      {"correct horse battery staple", {64, 3, 1}, 32,
       "d35ed898f103c3ab57b05bbe89fbe232dca54bda5e2a89e42b31b413217cd7a3"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac", {256, 2, 1}, 32,
       "5934f489f1cfb35b09cc15d0a1dd14cd6afb2dc7c2fbd34ca448f0dcd60107cc"},
      {std::string(200, 'x'), {1024, 1, 1}, 64,
       "eb0a953ffa44a207b5387ac8292672a3811446a0b7a8b13724d200d14adb1c18"
       "f6337e2b345556f2fe01e6ccf6dac35db5b01cd04f695e310fa6dc09789fc215"},
      // memory not a multiple of 4 lanes' worth
      {"sixteen", {100, 4, 1}, 16, "778205b5b63804bdcd12c503fc890a8c"},
      // the empty password
      {"", {8, 1, 1}, 32, "32b1329ca740d3f43ae5c47432e53c82dc8d0741c1f51f677051601fcb719f50"},
  };
  for (const auto& c : cases) {
    // Cut to 20 bytes to keep the trace short for the 200-character password.
    SCOPED_TRACE(c.password.substr(0, 20));
    const Argon2idInput in{.password = as_bytes(c.password), .salt = kSalt};
    // Both back ends are called directly, past the choice argon2id makes, and the public function
    // is then held to the same value.
    auto reference = internal::argon2id_lanes(in, c.params, c.out_len);
    ASSERT_TRUE(reference.has_value());
    EXPECT_EQ(to_hex(reference->span()), c.sodium_hex);
    auto sodium = internal::argon2id_sodium(in, c.params, c.out_len);
    ASSERT_TRUE(sodium.has_value());
    EXPECT_EQ(to_hex(sodium->span()), c.sodium_hex);
    auto routed = argon2id(in, c.params, c.out_len);
    ASSERT_TRUE(routed.has_value());
    EXPECT_EQ(to_hex(routed->span()), c.sodium_hex);
  }
}

TEST(PasswordKey, IsThirtyTwoBytesAndDependsOnEveryInput) {
  const Argon2Params one{64, 1, 1}, two{64, 1, 2};
  auto base = password_key(as_bytes("password"), kSalt, one);
  ASSERT_TRUE(base.has_value());
  EXPECT_EQ(base->size(), kPasswordKeyBytes);
  std::vector<std::uint8_t> other_salt = kSalt;
  // Flips one bit in the last salt byte, 0x02 to 0x03, so a salt that was cut short would show up
  // as an unchanged key.
  other_salt[15] ^= 1;
  // SecretBytes cannot be copied, which rules out a braced list of results; push_back moves them
  // in, and the lambda lets the finished vector be const.
  const std::vector<std::expected<SecretBytes, CryptoError>> variants = [&] {
    std::vector<std::expected<SecretBytes, CryptoError>> v;
    v.push_back(password_key(as_bytes("passwore"), kSalt, one));
    // The trailing space must count: a password that was trimmed would give the base key again.
    v.push_back(password_key(as_bytes("password "), kSalt, one));
    v.push_back(password_key(as_bytes("password"), other_salt, one));
    v.push_back(password_key(as_bytes("password"), kSalt, {72, 1, 1}));
    v.push_back(password_key(as_bytes("password"), kSalt, {64, 2, 1}));
    v.push_back(password_key(as_bytes("password"), kSalt, two));
    return v;
  }();
  for (std::size_t i = 0; i < variants.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(variants[i].has_value());
    EXPECT_FALSE(constant_time_equal(variants[i]->span(), base->span()));
  }
  // Deterministic, also on several lanes.
  auto again = password_key(as_bytes("password"), kSalt, two);
  ASSERT_TRUE(again.has_value());
  // Index 5 is the last variant pushed above, the one made with `two`; a variant inserted before
  // it shifts this index.
  EXPECT_TRUE(constant_time_equal(again->span(), variants[5]->span()));
}

// The empty password is stretched like any other, on one lane and on
// several; the values are libargon2's, which both targets must give.
TEST(PasswordKey, EmptyPasswordIsStretchedOnEveryLaneCount) {
  struct Case {
    Argon2Params params;
    const char* hex;
  };
  // The first two rows use the least memory their lanes allow, 8 KiB for one and 16 for two; the
  // third has 64 KiB where four lanes need 32. The one-lane value is the same as in the back-end
  // comparison above.
  const Case cases[] = {
      {{8, 1, 1}, "32b1329ca740d3f43ae5c47432e53c82dc8d0741c1f51f677051601fcb719f50"},
      {{16, 1, 2}, "07ec4984bf703ab9698987fba796495103fb962cefe951569cf6a33de48b67e9"},
      {{64, 3, 4}, "194e58b07d43de08676a51034befc32f9773e0d25f62424c146fc78626c8247c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params.p);
    auto key = password_key({}, kSalt, c.params);
    ASSERT_TRUE(key.has_value()) << display_text(key.error());
    EXPECT_EQ(to_hex(key->span()), c.hex);
  }
}

TEST(PasswordKey, RefusesSettingsOutsideTheLimits) {
  struct Case {
    const char* what;
    Argon2Params params;
    CryptoError error;
  };
  // Most rows break one rule and keep the others, so the expected error has one cause. With
  // 0x1000000 lanes the memory is ample, leaving the lane count to blame; with 0xFFFFFF lanes the
  // need is 8 * 16777215 = 134217720 KiB and the row gives one less. Likewise 31 KiB is one short
  // for four lanes. Settings that are valid but too large expect kArgon2Memory instead.
  const Case cases[] = {
      {"no lanes", {64, 1, 0}, CryptoError::kBadArgon2Params},
      {"too many lanes", {0xFFFFFFFF, 1, 0x1000000}, CryptoError::kBadArgon2Params},
      {"most lanes, too little memory", {8 * 0xFFFFFF - 1, 1, 0xFFFFFF},
       CryptoError::kBadArgon2Params},
      {"no passes", {64, 0, 1}, CryptoError::kBadArgon2Params},
      {"below 8 KiB", {7, 1, 1}, CryptoError::kBadArgon2Params},
      {"zero memory", {0, 1, 1}, CryptoError::kBadArgon2Params},
      {"below 8 KiB per lane", {31, 1, 4}, CryptoError::kBadArgon2Params},
      // Memory no machine of ours can give: an error, not an abort.
      {"4 TiB on one lane", {0xFFFFFFFF, 1, 1}, CryptoError::kArgon2Memory},
      {"4 TiB on four lanes", {0xFFFFFFFF, 3, 4}, CryptoError::kArgon2Memory},
      {"4 GiB, one past the limit", {kArgon2MaxMemoryKib + 1, 1, 1},
       CryptoError::kArgon2Memory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto key = password_key(as_bytes("password"), kSalt, c.params);
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error(), c.error);
  }
  // The smallest settings Argon2 allows are accepted.
  EXPECT_TRUE(password_key(as_bytes("password"), kSalt, {8, 1, 1}).has_value());
  // 32 KiB is 8 for each of the four lanes, one more than the refused 31.
  EXPECT_TRUE(password_key(as_bytes("password"), kSalt, {32, 1, 4}).has_value());
}

TEST(PasswordKey, WantsASixteenByteSalt) {
  // 15 and 17 lie on either side of the accepted length. 8 is refused here although argon2id
  // itself takes it, as the next test shows.
  for (std::size_t n : {0u, 8u, 15u, 17u}) {
    auto key = password_key(as_bytes("password"), std::vector<std::uint8_t>(n, 2), {8, 1, 1});
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error(), CryptoError::kBadLength);
  }
}

TEST(Argon2id, RefusesShortSaltsAndOutputLengthsOutsideTheLimits) {
  const Argon2idInput in{.password = as_bytes("pw"), .salt = kSalt};
  // 15 and 1025 are each one outside the accepted range of 16 to 1024 bytes.
  EXPECT_EQ(argon2id(in, {8, 1, 1}, 15).error(), CryptoError::kBadLength);
  EXPECT_EQ(argon2id(in, {8, 1, 1}, 1025).error(), CryptoError::kBadLength);
  // One byte below the shortest salt accepted.
  const std::vector<std::uint8_t> seven(7, 2);
  EXPECT_EQ(argon2id({.password = as_bytes("pw"), .salt = seven}, {8, 1, 1}, 32).error(),
            CryptoError::kBadLength);
  // The shortest output, and a short salt (served by the reference code).
  EXPECT_TRUE(argon2id(in, {8, 1, 1}, 16).has_value());
  auto short_salt = argon2id({.password = as_bytes("pw"), .salt = std::span(kSalt).first(8)},
                             {8, 1, 1}, 16);
  ASSERT_TRUE(short_salt.has_value());
  // A fixed value shows that the 8 bytes were hashed as given, not padded to 16.
  EXPECT_EQ(to_hex(short_salt->span()), "8532605f94eacf73a17e8f384f0cbea4");
}

}  // namespace
}  // namespace zenk::crypto
