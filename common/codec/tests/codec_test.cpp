#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/codec/ascii_case.h"
#include "common/codec/base32.h"
#include "common/codec/base64.h"
#include "common/codec/decimal.h"
#include "common/codec/hex.h"
#include "common/codec/utf8.h"
#include "common/codec/white_space.h"

namespace zenk::codec {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

struct Vector {
  const char* plain;
  const char* base64;
  const char* base64url;
  const char* base32;
};

// RFC 4648 section 10, with the padding removed for the unpadded forms.
constexpr Vector kRfc4648[] = {
    {"", "", "", ""},
    {"f", "Zg==", "Zg", "MY"},
    {"fo", "Zm8=", "Zm8", "MZXQ"},
    {"foo", "Zm9v", "Zm9v", "MZXW6"},
    {"foob", "Zm9vYg==", "Zm9vYg", "MZXW6YQ"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE", "MZXW6YTB"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy", "MZXW6YTBOI"},
};

TEST(Codec, Rfc4648VectorsRoundTrip) {
  for (const Vector& v : kRfc4648) {
    SCOPED_TRACE(v.plain);
    Bytes plain = bytes_of(v.plain);
    EXPECT_EQ(base64_encode<std::string>(plain), v.base64);
    EXPECT_EQ(base64_encode<std::string>(plain, Base64Alphabet::kUrlUnpadded), v.base64url);
    EXPECT_EQ(base32_encode<std::string>(plain), v.base32);
    EXPECT_EQ(base64_decode<Bytes>(v.base64), plain);
    EXPECT_EQ(base64_decode<Bytes>(v.base64url, Base64Alphabet::kUrlUnpadded), plain);
    EXPECT_EQ(base32_decode<Bytes>(v.base32), plain);
  }
}

TEST(Codec, AlphabetsDifferOnlyInTwoCharacters) {
  const Bytes b = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(base64_encode<std::string>(b), "+/+/");
  EXPECT_EQ(base64_encode<std::string>(b, Base64Alphabet::kUrlUnpadded), "-_-_");
}

TEST(Codec, Base64RefusesNonCanonicalText) {
  const char* kBad[] = {
      "Zg",        // padding missing
      "Zg=",       // padding short
      "Zh==",      // unused bits set
      "Zm9=",      // unused bits set
      "Z===",      // too much padding
      "Zg==Zg==",  // padding inside
      "Zm9v ",     // white space
      "Zm9v\n",
      "Zm-v",      // URL-safe character in the standard alphabet
      "=Zm9",
      "Zm9vY",
  };
  for (const char* text : kBad) {
    EXPECT_FALSE(base64_decoded_size(text, Base64Alphabet::kStandard)) << text;
  }
  const char* kBadUrl[] = {"Zg==", "Zh", "Z", "Zm+v", "Zm9vY"};
  for (const char* text : kBadUrl) {
    EXPECT_FALSE(base64_decoded_size(text, Base64Alphabet::kUrlUnpadded)) << text;
  }
}

TEST(Codec, Base32RefusesNonCanonicalText) {
  const char* kBad[] = {"my", "MY======", "MZ", "M", "MZX", "MZXW6Y", "MZXW1", "MZ XQ"};
  for (const char* text : kBad) EXPECT_FALSE(base32_decoded_size(text)) << text;
}

TEST(Codec, AsciiLowerFoldsOnlyCapitalLetters) {
  EXPECT_EQ(ascii_lower('A'), 'a');
  EXPECT_EQ(ascii_lower('Z'), 'z');
  EXPECT_EQ(ascii_lower('@'), '@');  // just below 'A'
  EXPECT_EQ(ascii_lower('['), '[');  // just above 'Z'
  EXPECT_EQ(ascii_lower('a'), 'a');
  EXPECT_EQ(ascii_lower("HTTPS://Zenk.EXAMPLE/Pfad"), "https://zenk.example/pfad");
  // UTF-8 bytes stay: "Ä" and "É" are not ASCII letters.
  EXPECT_EQ(ascii_lower("\xC3\x84X\xC3\x89"), "\xC3\x84x\xC3\x89");
  EXPECT_EQ(ascii_lower(std::string_view()), "");
}

TEST(Codec, HexIsLowerCaseUnlessAskedOtherwise) {
  EXPECT_EQ(hex_encode(Bytes{0x00, 0xAB, 0xFF}), "00abff");
  EXPECT_EQ(hex_encode(Bytes{}), "");
}

TEST(Codec, Utf8WellFormednessAndCodePoints) {
  struct Case {
    std::string_view text;
    bool valid;
    std::size_t code_points;
  };
  const Case kCases[] = {
      {"", true, 0},
      {"abc", true, 3},
      {"\xC3\xA9t\xC3\xA9", true, 3},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", true, 2},
      {"\xC0\xAF", false, 0},          // overlong
      {"\xED\xA0\x80", false, 0},      // surrogate
      {"\xF4\x90\x80\x80", false, 0},  // above U+10FFFF
      {"\xE2\x82", false, 0},          // cut short
      {"\xFF", false, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(utf8_code_points(c.text), c.code_points) << c.text;
    }
  }
}

// The unit that a decoder replaces with one U+FFFD, and prefixes by code
// point.
TEST(Codec, Utf8MaximalSubpartsAndPrefixes) {
  struct Case {
    std::string_view text;
    std::size_t subpart;
  };
  const Case kCases[] = {
      {"a", 1},
      {"\xE2\x82\xAC", 3},      // well-formed: the sequence itself
      {"\xE2\x82", 2},           // cut short after a valid start
      {"\xE2\x28\xA1", 1},      // the second byte is no continuation
      {"\xE0\x80\x80", 1},      // overlong: 0x80 is outside E0's range
      {"\xF0\x9F\x98", 3},
      {"\xF4\x90\x80\x80", 1}, // above U+10FFFF
      {"\xFF\x80", 1},
  };
  for (const Case& c : kCases) EXPECT_EQ(utf8_maximal_subpart(c.text), c.subpart) << c.text;
  EXPECT_EQ(utf8_prefix("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
  EXPECT_EQ(utf8_prefix("abc", 0), "");
  EXPECT_EQ(utf8_prefix("abc", 9), "abc");
}

TEST(Codec, DecimalIsDigitsOnlyWithoutOverflow) {
  struct Case {
    std::string_view text;
    std::optional<std::uint64_t> value;
  };
  const Case kCases[] = {
      {"0", 0},
      {"007", 7},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+1", std::nullopt},
      {"-1", std::nullopt},
      {" 1", std::nullopt},
      {"1x", std::nullopt},
  };
  for (const Case& c : kCases) EXPECT_EQ(parse_decimal(c.text), c.value) << c.text;
}

TEST(Codec, TrimWhiteSpaceRemovesUnicodeWhiteSpaceOnly) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {" a b ", "a b"},
      {"\xC2\xA0x\xE2\x80\xAF", "x"},          // no-break spaces
      {"\xE3\x80\x80\xC2\x85x\xE2\x80\xA8", "x"},  // ideographic space, NEL, line separator
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},      // a zero-width space is no White_Space
      {"\xA0x\xC2", "\xA0x\xC2"},              // stray bytes stay
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out);
}

}  // namespace
}  // namespace zenk::codec
