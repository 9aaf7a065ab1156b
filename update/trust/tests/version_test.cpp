/*
 * Runs tables of texts through parse_version and version_newer. A version is exactly three decimal
 * numbers joined by dots, each with an optional plus sign; white space may surround the whole but
 * not stand inside it. Comparison goes from the leftmost number to the right, and a text that does
 * not parse makes the answer false on either side.
 */
#include "update/trust/version.h"

#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace zenk::update {
namespace {

struct ParseCase {
  std::string_view text;
  std::optional<Version> expected;
};

// The largest value a part can hold. One more, 18446744073709551616, is refused and does not wrap
// to 0.
constexpr std::uint64_t kMax = UINT64_MAX;

const ParseCase kParseCases[] = {
    {"1.2.3", Version{1, 2, 3}},
    {" 1.2.3 ", Version{1, 2, 3}},
    {"\t1.2.3\r\n", Version{1, 2, 3}},
    {"\xC2\xA0" "1.2.3\xE3\x80\x80", Version{1, 2, 3}},  // no-break and ideographic spaces
    {"+1.2.3", Version{1, 2, 3}},
    {"+1.+2.+3", Version{1, 2, 3}},
    {"0.0.0", Version{0, 0, 0}},
    {"007.010.000", Version{7, 10, 0}},
    {"18446744073709551615.0.18446744073709551615", Version{kMax, 0, kMax}},
    {"1.2", std::nullopt},
    {"1.2.3.4", std::nullopt},
    {"1..3", std::nullopt},
    {".1.2", std::nullopt},
    {"1.2.", std::nullopt},
    {"1.2.x", std::nullopt},
    {"1.2.3a", std::nullopt},
    {"-1.2.3", std::nullopt},
    {"1.-2.3", std::nullopt},
    {"++1.2.3", std::nullopt},
    {"+.2.3", std::nullopt},
    {"1.2.18446744073709551616", std::nullopt},
    {"99999999999999999999.0.0", std::nullopt},
    {"1. 2.3", std::nullopt},
    {"1 .2.3", std::nullopt},
    {"1.2.3 4", std::nullopt},
    {"v1.2.3", std::nullopt},
    {"\xD9\xA1.2.3", std::nullopt},  // ARABIC-INDIC DIGIT ONE is not an ASCII digit
    {"", std::nullopt},
    {"  ", std::nullopt},
    {"..", std::nullopt},
};

TEST(ParseVersion, Cases) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_version(c.text), c.expected);
  }
  // The embedded NUL above is part of the text, not its end.
  EXPECT_EQ(parse_version(std::string_view("1.2.3\0", 6)), std::nullopt);
}

struct NewerCase {
  std::string_view a;
  std::string_view b;
  // True only if a is strictly newer than b, so equal versions give false in both directions, even
  // when written differently, as " 1.2.3" and "+1.2.3" are.
  bool newer;
};

// The row with 18446744073709551615 and 18446744073709551614 needs exact 64-bit comparison, as
// both would round to the same double.
const NewerCase kNewerCases[] = {
    {"1.10.0", "1.9.9", true},   // numbers, not texts
    {"1.9.9", "1.10.0", false},
    {"1.2.3", "1.2.3", false},
    {" 1.2.3", "+1.2.3", false},
    {"2.0.0", "1.99.99", true},
    {"1.3.0", "1.2.99", true},
    {"1.2.4", "1.2.3", true},
    {"1.2.3", "1.2.4", false},
    {"0.0.1", "0.0.0", true},
    {"18446744073709551615.0.0", "18446744073709551614.99.99", true},
    {"2.0.0", "not a version", false},
    {"not a version", "1.0.0", false},
    {"2.0.0", "", false},
    {"", "", false},
};

TEST(VersionNewer, Cases) {
  for (const NewerCase& c : kNewerCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
    EXPECT_EQ(version_newer(c.a, c.b), c.newer);
  }
}

}  // namespace
}  // namespace zenk::update
