/*
 * Checks otpauth_uri against whole literal texts, with a fixed secret so that its Base32 part is a
 * constant. A table of accounts and parameters runs through one parameterized test, which joins
 * each case's label and tail around the shared middle; percent_encode is exercised through the
 * account. A separate test covers an account far longer than the table's.
 */
#include "vault/src/totp/otpauth_uri.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace zenk::totp {
namespace {

// Secret bytes 0x00..0x1F; their Base32 form is 52 characters.
constexpr std::array<std::uint8_t, 32> kSecret = [] {
  std::array<std::uint8_t, 32> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i);
  return s;
}();
// 32 bytes are 256 bits, and at 5 bits a character that needs 52 characters; padding to 56 would
// add four "=", which the URI leaves out.
constexpr std::string_view kSecretBase32 = "AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ";

struct UriCase {
  const char* name;
  std::string_view account;
  TotpParams params;
  std::string_view label;  // after "otpauth://totp/"
  std::string_view tail;   // after "&issuer=Zenk"
};

constexpr TotpParams kSha1Six{TotpAlg::kSha1, 6, 30};
constexpr TotpParams kSha256Eight{TotpAlg::kSha256, 8, 30};

// The case with control bytes passes its length, 3, because a string_view made from the bare
// literal would end at the leading NUL.
const UriCase kUriCases[] = {
    {"plain", "alice", kSha1Six, "Zenk:alice", "&algorithm=SHA1&digits=6&period=30"},
    {"sha256_eight", "alice", kSha256Eight, "Zenk:alice", "&algorithm=SHA256&digits=8&period=30"},
    {"space_and_at", "alice smith@example.org", kSha1Six, "Zenk:alice%20smith%40example.org",
     "&algorithm=SHA1&digits=6&period=30"},
    {"utf8_two_bytes", "j\xC3\xBCrgen", kSha1Six, "Zenk:j%C3%BCrgen",
     "&algorithm=SHA1&digits=6&period=30"},
    {"empty_means_default", "", kSha256Eight, "Zenk:Zenk",
     "&algorithm=SHA256&digits=8&period=30"},
    {"unreserved_kept", "AZaz09-._~", kSha1Six, "Zenk:AZaz09-._~",
     "&algorithm=SHA1&digits=6&period=30"},
    // Every URI delimiter is encoded, so an account cannot forge parameters.
    {"delimiters_encoded", "a:b/c?d&e=f#g+h%", kSha1Six, "Zenk:a%3Ab%2Fc%3Fd%26e%3Df%23g%2Bh%25",
     "&algorithm=SHA1&digits=6&period=30"},
    {"control_and_high_bytes", std::string_view("\x00\x7F\xFF", 3), kSha1Six, "Zenk:%00%7F%FF",
     "&algorithm=SHA1&digits=6&period=30"},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const UriCase& c, std::ostream* os) { *os << c.name; }

class OtpauthUriTest : public ::testing::TestWithParam<UriCase> {};

TEST_P(OtpauthUriTest, BuildsTheWholeText) {
  const UriCase& c = GetParam();
  const std::string expected = "otpauth://totp/" + std::string(c.label) + "?secret=" +
                               std::string(kSecretBase32) + "&issuer=Zenk" + std::string(c.tail);
  const platform::SecretString uri = otpauth_uri(kSecret, c.account, c.params);
  EXPECT_EQ(std::string_view(uri), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OtpauthUriTest, ::testing::ValuesIn(kUriCases),
                         [](const ::testing::TestParamInfo<UriCase>& p) { return std::string(p.param.name); });

TEST(OtpauthUri, LongAccountIsEncodedWhole) {
  const std::string account(5000, ' ');
  const platform::SecretString uri = otpauth_uri(kSecret, account, kSha1Six);
  std::string label = "Zenk:";
  // Each space becomes three characters, so the label has 5 + 15000.
  for (int i = 0; i < 5000; ++i) label += "%20";
  EXPECT_EQ(std::string_view(uri).substr(15, label.size()), label);
  EXPECT_TRUE(std::string_view(uri).ends_with("&issuer=Zenk&algorithm=SHA1&digits=6&period=30"));
}

}  // namespace
}  // namespace zenk::totp
