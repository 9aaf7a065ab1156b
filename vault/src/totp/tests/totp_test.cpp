/*
 * Tests one-time codes from the HMAC value up to the decision on an entered code. Published
 * vectors fix hotp_value and totp_code first; the verification tests then make most entries with
 * code_at, which uses totp_code itself, and check which step totp_verify returns for a given time
 * and last accepted step. The steps with special codes are constants tied to kSecret and checked
 * by a test of their own. The last group covers how parameters are read from a request,
 * range-checked and spelled in the file.
 */
#include "vault/src/totp/totp.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/crypto/byte_view.h"
#include "common/json/reader.h"

namespace zenk::totp {
namespace {

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();

std::span<const std::uint8_t> bytes(std::string_view s) { return crypto::as_bytes(s); }

// --- Public vectors ---------------------------------------------------------

// RFC 4226, appendix D: secret "12345678901234567890", 6 digits, HMAC-SHA-1.
TEST(HotpValue, Rfc4226Vectors) {
  constexpr std::array<std::uint32_t, 10> kCodes = {755224, 287082, 359152, 969429, 338314,
                                                     254676, 287922, 162583, 399871, 520489};
  // No time is involved here: the counter goes into the HMAC directly, and hotp_value returns a
  // number, so leading zeros play no part.
  for (std::uint64_t counter = 0; counter < kCodes.size(); ++counter) {
    SCOPED_TRACE(counter);
    EXPECT_EQ(hotp_value(bytes("12345678901234567890"), counter, TotpAlg::kSha1, 6).value(),
              kCodes[counter]);
  }
}

// RFC 6238, appendix B: 8 digits, period 30, T0 = 0. The SHA-256 seed is the
// 32-byte one of the RFC's reference code (the table's prose seed is too short).
struct Rfc6238Case {
  std::uint64_t time;
  TotpAlg alg;
  std::string_view code;
};

constexpr std::string_view kSeedSha1 = "12345678901234567890";
constexpr std::string_view kSeedSha256 = "12345678901234567890123456789012";

// 1111111109 and 1111111111 lie on either side of a step boundary: 1111111110 / 30 = 37037037, so
// the first is still in step 37037036. 20000000000 does not fit in 32 bits, so the time must stay
// 64-bit. The code 07081804 needs its leading zero.
const Rfc6238Case kRfc6238[] = {
    {59, TotpAlg::kSha1, "94287082"},          {59, TotpAlg::kSha256, "46119246"},
    {1111111109, TotpAlg::kSha1, "07081804"},  {1111111109, TotpAlg::kSha256, "68084774"},
    {1111111111, TotpAlg::kSha1, "14050471"},  {1111111111, TotpAlg::kSha256, "67062674"},
    {1234567890, TotpAlg::kSha1, "89005924"},  {1234567890, TotpAlg::kSha256, "91819424"},
    {2000000000, TotpAlg::kSha1, "69279037"},  {2000000000, TotpAlg::kSha256, "90698825"},
    {20000000000, TotpAlg::kSha1, "65353130"}, {20000000000, TotpAlg::kSha256, "77737706"},
};

TEST(Totp, Rfc6238Vectors) {
  for (const Rfc6238Case& c : kRfc6238) {
    SCOPED_TRACE(testing::Message() << c.time << " " << totp_alg_file_text(c.alg));
    const std::span<const std::uint8_t> seed = bytes(c.alg == TotpAlg::kSha1 ? kSeedSha1 : kSeedSha256);
    const TotpParams params{c.alg, 8, 30};
    const std::uint64_t step = *totp_step(c.time, params.period);
    EXPECT_EQ(std::string_view(totp_code(seed, step, params).value()), c.code);
    EXPECT_EQ(totp_verify(seed, c.code, c.time, params, std::nullopt), step);
  }
}

// --- Code text --------------------------------------------------------------

TEST(TotpCodeText, PadsToTheDigitCount) {
  // Twelve digits is more than a 32-bit value can have, and a modulus of 10^12 held in 32 bits
  // would overflow. 4294967295 has ten digits and gets two zeros in front; zero digits give an
  // empty text.
  struct Case {
    std::uint32_t value;
    std::uint32_t digits;
    std::string_view text;
  } const cases[] = {
      {5276, 6, "005276"},   {0, 6, "000000"},         {0, 8, "00000000"},
      {999999, 6, "999999"}, {12345678, 8, "12345678"}, {7, 1, "7"},
      {0, 0, ""},            {123456789, 6, "456789"},  // a too-large value keeps its low places
      {kU32Max, 12, "004294967295"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string_view(totp_code_text(c.value, c.digits)), c.text);
  }
}

// --- Verification: window, replay, entry shape --------------------------------

// Secret bytes 0x00..0x1F with SHA-1 and 6 digits. The steps below were found
// by search over this secret.
constexpr std::array<std::uint8_t, 32> kSecret = [] {
  std::array<std::uint8_t, 32> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i);
  return s;
}();
// The default of code_at. With another secret, algorithm or digit count the three steps below no
// longer have their special codes and must be searched again.
constexpr TotpParams kSha1Six{TotpAlg::kSha1, 6, 30};
constexpr std::uint64_t kLeadingZeroStep = 56000030;  // code 005276
constexpr std::uint64_t kTwinStep = 58201159;         // it and the next step: 092240
constexpr std::uint64_t kGapTwinStep = 56041794;      // it and the step two on: 486712

// Returns a plain string so that tests can join white space to it or cut it. The code is made with
// kSecret, whatever `params` says.
std::string code_at(std::uint64_t step, const TotpParams& params = kSha1Six) {
  return std::string(totp_code(kSecret, step, params).value());
}

// `now` in the middle of step t.
constexpr std::uint64_t mid(std::uint64_t t) { return t * 30 + 15; }

// Guards the constants on which the twin and leading-zero cases rest: if one no longer held, those
// cases would fail or test nothing special. The middle step must differ, or the gap twins would
// have no gap.
TEST(TotpVerify, FoundStepsAreWhatTheSearchSaw) {
  EXPECT_EQ(code_at(kLeadingZeroStep), "005276");
  EXPECT_EQ(code_at(kTwinStep), "092240");
  EXPECT_EQ(code_at(kTwinStep + 1), "092240");
  EXPECT_EQ(code_at(kGapTwinStep), "486712");
  EXPECT_EQ(code_at(kGapTwinStep + 2), "486712");
  EXPECT_NE(code_at(kGapTwinStep + 1), "486712");
}

struct WindowCase {
  const char* name;
  std::uint64_t now;
  std::uint64_t code_step;  // the step whose code is entered
  std::optional<std::uint64_t> last_step;
  // Step that totp_verify must return; nullopt means the entry is refused.
  std::optional<std::uint64_t> accepted;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

constexpr std::uint64_t kT = 1'000'000;

// At second 30000000, the first of step 1000000, the code of step 999999 still counts though that
// step has just ended; at 30000029 step 1000001 counts one second before it starts. In far_future
// the accepted step would start at second 18446744073709551630, beyond 64 bits, so the window has
// to be compared in steps, not seconds. last_in_future has the largest step as the last one: a
// guard that added 1 to it would wrap to 0 and accept the entry.
const WindowCase kWindowCases[] = {
    {"previous_step", mid(kT), kT - 1, std::nullopt, kT - 1},
    {"current_step", mid(kT), kT, std::nullopt, kT},
    {"next_step", mid(kT), kT + 1, std::nullopt, kT + 1},
    {"two_back", mid(kT), kT - 2, std::nullopt, std::nullopt},
    {"two_ahead", mid(kT), kT + 2, std::nullopt, std::nullopt},
    // The window follows the step boundaries, not the distance in seconds.
    {"first_second_of_step", kT * 30, kT - 1, std::nullopt, kT - 1},
    {"last_second_of_step", kT * 30 + 29, kT + 1, std::nullopt, kT + 1},
    {"last_second_two_back", kT * 30 + 29, kT - 2, std::nullopt, std::nullopt},
    // At T = 0 there is no step -1: no wrap-around to the last 64-bit step.
    {"epoch_step_0", 10, 0, std::nullopt, 0},
    {"epoch_step_1", 10, 1, std::nullopt, 1},
    {"epoch_no_wrap", 10, kU64Max, std::nullopt, std::nullopt},
    {"epoch_step_0_after_0", 10, 0, 0, std::nullopt},
    {"far_future", kU64Max, kU64Max / 30 + 1, std::nullopt, kU64Max / 30 + 1},
    // Replay guard.
    {"last_is_t_current", mid(kT), kT, kT, std::nullopt},
    {"last_is_t_previous", mid(kT), kT - 1, kT, std::nullopt},
    {"last_is_t_next", mid(kT), kT + 1, kT, kT + 1},
    {"last_is_next_next", mid(kT), kT + 1, kT + 1, std::nullopt},
    {"last_is_next_current", mid(kT), kT, kT + 1, std::nullopt},
    {"last_is_older", mid(kT), kT - 1, kT - 2, kT - 1},
    {"last_is_zero", mid(kT), kT - 1, 0, kT - 1},
    {"last_in_future", mid(kT), kT + 1, kU64Max, std::nullopt},
    // One code for two candidate steps: the earlier fresh one wins.
    {"twins_current_and_next", mid(kTwinStep), kTwinStep, std::nullopt, kTwinStep},
    {"twins_previous_and_current", mid(kTwinStep + 1), kTwinStep, std::nullopt, kTwinStep},
    {"twins_earlier_replayed", mid(kTwinStep + 1), kTwinStep, kTwinStep, kTwinStep + 1},
    {"gap_twins", mid(kGapTwinStep + 1), kGapTwinStep, std::nullopt, kGapTwinStep},
    {"gap_twins_earlier_replayed", mid(kGapTwinStep + 1), kGapTwinStep, kGapTwinStep,
     kGapTwinStep + 2},
    {"gap_twins_both_replayed", mid(kGapTwinStep + 1), kGapTwinStep, kGapTwinStep + 2,
     std::nullopt},
    // Leading zeros are part of the code.
    {"leading_zeros", mid(kLeadingZeroStep), kLeadingZeroStep, std::nullopt, kLeadingZeroStep},
};

class TotpWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(TotpWindowTest, AcceptsOnlyFreshStepsInTheWindow) {
  const WindowCase& c = GetParam();
  // The entry is made from code_step but judged at `now`, so a refused case relies on its code
  // differing from those of the fresh steps in the window.
  EXPECT_EQ(totp_verify(kSecret, code_at(c.code_step), c.now, kSha1Six, c.last_step), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Cases, TotpWindowTest, ::testing::ValuesIn(kWindowCases),
                         [](const ::testing::TestParamInfo<WindowCase>& p) {
                           return std::string(p.param.name);
                         });

// White space around the code is dropped, Unicode spaces included, but what remains must be
// exactly as many ASCII digits as the parameters ask for. A step with leading zeros is used so
// that "5276", equal as a number, shows that the text counts and not the value.
TEST(TotpVerify, EntryShape) {
  const std::uint64_t now = mid(kLeadingZeroStep);
  const std::string code = code_at(kLeadingZeroStep);  // "005276"
  struct Case {
    // The full-width zero is split into two literals because a hex escape takes in all hex digits
    // that follow, so "\x90" would swallow "05276". The NUL case gives its length, 7, or the
    // string would end before the NUL.
    std::string entered;
    bool accepted;
  } const cases[] = {
      {code, true},
      {" " + code, true},
      {code + " ", true},
      {code + "\n", true},
      {"\t " + code + "\r\n", true},
      {"\xC2\xA0" + code + "\xE3\x80\x80", true},  // no-break and ideographic space
      {"\xE2\x80\xA8" + code + "\xC2\x85", true},  // line separator, next line
      {"005 276", false},                           // space inside
      {"005\n276", false},
      {"5276", false},                              // leading zeros dropped
      {"05276", false},
      {"0005276", false},
      {"00527a", false},
      {"+05276", false},
      {"-05276", false},
      {"\xEF\xBC\x90" "05276", false},              // full-width zero
      {"\xE2\x80\x8B" + code, false},               // zero-width space is not white space
      {std::string("005276\0", 7), false},          // NUL is not white space
      {"", false},
      {"      ", false},
      {code + code, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.entered));
    EXPECT_EQ(totp_verify(kSecret, c.entered, now, kSha1Six, std::nullopt).has_value(), c.accepted);
  }
}

TEST(TotpVerify, DigitCountMustMatchTheVault) {
  const TotpParams eight{TotpAlg::kSha1, 8, 30};
  const std::uint64_t now = mid(kT);
  const std::string code8 = code_at(kT, eight);
  EXPECT_EQ(totp_verify(kSecret, code8, now, eight, std::nullopt), kT);
  // A 6-digit entry for an 8-digit vault, even the last six digits of the
  // right code, and the 8-digit code for a 6-digit vault.
  EXPECT_FALSE(totp_verify(kSecret, code8.substr(2), now, eight, std::nullopt));
  // A 6-digit code is the same truncated value modulo 10^6, so this is the same text as
  // code8.substr(2), reached the other way.
  EXPECT_FALSE(totp_verify(kSecret, code_at(kT), now, eight, std::nullopt));
  EXPECT_FALSE(totp_verify(kSecret, code8, now, kSha1Six, std::nullopt));
}

TEST(TotpVerify, AlgorithmAndSecretMatter) {
  const TotpParams sha256{TotpAlg::kSha256, 6, 30};
  const std::uint64_t now = mid(kT);
  EXPECT_EQ(totp_verify(kSecret, code_at(kT, sha256), now, sha256, std::nullopt), kT);
  std::array<std::uint8_t, 32> other = kSecret;
  other[31] ^= 1;
  EXPECT_FALSE(totp_verify(other, code_at(kT), now, kSha1Six, std::nullopt));
}

// Stored parameter sets that enrolment never makes: nothing is accepted and
// nothing crashes (no division by a period of 0, no huge allocation).
TEST(TotpVerify, ParametersOutsideTheRuleAcceptNothing) {
  const std::uint64_t now = mid(kT);
  // With zero digits an empty entry has the right length, and any value modulo 1 is 0, so the
  // parameter rule itself has to refuse it. kU32Max digits must be turned down before a text of
  // that length is made, and 7 is no TotpAlg enumerator.
  struct Case {
    TotpParams params;
    std::string entered;
  } const cases[] = {
      {{TotpAlg::kSha1, 6, 0}, code_at(kT)},
      {{TotpAlg::kSha1, 6, 60}, code_at(kT)},
      {{TotpAlg::kSha1, 0, 30}, ""},
      {{TotpAlg::kSha1, 7, 30}, "1234567"},
      {{TotpAlg::kSha1, 10, 30}, "1234567890"},
      {{TotpAlg::kSha1, kU32Max, 30}, code_at(kT)},
      {{static_cast<TotpAlg>(7), 6, 30}, code_at(kT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.params.digits << " digits, period " << c.params.period);
    EXPECT_FALSE(totp_verify(kSecret, c.entered, now, c.params, std::nullopt));
  }
  EXPECT_FALSE(totp_step(now, 0));
}

TEST(HotpValue, OddDigitCountsStayInRange) {
  // The truncated HMAC value has 31 bits, at most 2147483647, so ten digits hold it whole and
  // larger counts change nothing. Nine digits cut the top place, and zero digits mean modulo 1,
  // which is 0.
  const std::uint32_t whole = hotp_value(kSecret, kT, TotpAlg::kSha1, 10).value();
  EXPECT_LT(whole, 1u << 31);
  EXPECT_EQ(hotp_value(kSecret, kT, TotpAlg::kSha1, kU32Max).value(), whole);
  EXPECT_EQ(hotp_value(kSecret, kT, TotpAlg::kSha1, 9).value(), whole % 1000000000);
  EXPECT_EQ(hotp_value(kSecret, kT, TotpAlg::kSha1, 0).value(), 0u);
  EXPECT_EQ(hotp_value(kSecret, kT, TotpAlg::kSha1, 6).value(), whole % 1000000);
}

// --- Parameters ---------------------------------------------------------------

TEST(TotpParamsFromRequest, ReadsAlgAndDigits) {
  // Reading does not judge the range: 7 and 0 digits pass through, and check_totp_params refuses
  // them. A number too large becomes kU32Max; cut to 32 bits, 4294967296 would turn into 0. Signs,
  // fractions, exponents and other JSON types leave the default of 6, and an "alg" that is not
  // exactly "SHA1" gives SHA-256.
  struct Case {
    std::string_view request;
    TotpParams expected;
  } const cases[] = {
      {R"({})", {TotpAlg::kSha256, 6, 30}},
      {R"({"alg":"SHA1"})", {TotpAlg::kSha1, 6, 30}},
      {R"({"alg":"sha1"})", {TotpAlg::kSha256, 6, 30}},
      {R"({"alg":"Sha1"})", {TotpAlg::kSha256, 6, 30}},
      {R"({"alg":"SHA1 "})", {TotpAlg::kSha256, 6, 30}},
      {R"({"alg":"SHA256"})", {TotpAlg::kSha256, 6, 30}},
      {R"({"alg":["SHA1"]})", {TotpAlg::kSha256, 6, 30}},
      {R"({"alg":null})", {TotpAlg::kSha256, 6, 30}},
      {R"({"alg":"SHA1","digits":8})", {TotpAlg::kSha1, 8, 30}},
      {R"({"digits":7})", {TotpAlg::kSha256, 7, 30}},
      {R"({"digits":0})", {TotpAlg::kSha256, 0, 30}},
      {R"({"digits":4294967296})", {TotpAlg::kSha256, kU32Max, 30}},
      {R"({"digits":123456789012345678901234567890})", {TotpAlg::kSha256, kU32Max, 30}},
      {R"({"digits":-8})", {TotpAlg::kSha256, 6, 30}},
      {R"({"digits":8.0})", {TotpAlg::kSha256, 6, 30}},
      {R"({"digits":8e0})", {TotpAlg::kSha256, 6, 30}},
      {R"({"digits":"8"})", {TotpAlg::kSha256, 6, 30}},
      {R"({"digits":true})", {TotpAlg::kSha256, 6, 30}},
      {R"({"period":60})", {TotpAlg::kSha256, 6, 30}},  // the period is not read
      {R"(["SHA1",8])", {TotpAlg::kSha256, 6, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const json::Value request = json::parse(c.request, json::Duplicates::kRefuse).value();
    EXPECT_EQ(totp_params_from_request(request), c.expected);
  }
}

TEST(CheckTotpParams, SixOrEightDigitsAndThirtySeconds) {
  // The values next to the allowed ones, 7 and 9 digits and 29 seconds, show that the rule is two
  // digit counts and one period, not ranges.
  struct Case {
    TotpParams params;
    bool ok;
  } const cases[] = {
      {{TotpAlg::kSha1, 6, 30}, true},   {{TotpAlg::kSha256, 6, 30}, true},
      {{TotpAlg::kSha1, 8, 30}, true},   {{TotpAlg::kSha256, 8, 30}, true},
      {{TotpAlg::kSha256, 7, 30}, false}, {{TotpAlg::kSha256, 0, 30}, false},
      {{TotpAlg::kSha256, 9, 30}, false}, {{TotpAlg::kSha256, kU32Max, 30}, false},
      {{TotpAlg::kSha256, 6, 0}, false},  {{TotpAlg::kSha256, 6, 29}, false},
      {{TotpAlg::kSha256, 8, 60}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.params.digits << " digits, period " << c.params.period);
    const std::expected<void, TotpParamsError> result = check_totp_params(c.params);
    EXPECT_EQ(result.has_value(), c.ok);
    if (!result) {
      EXPECT_EQ(display_text(result.error()), "TOTP must be 6 or 8 digits, 30 s");
    }
  }
}

TEST(TotpParamsText, FileTexts) {
  EXPECT_EQ(totp_alg_file_text(TotpAlg::kSha1), "Sha1");
  EXPECT_EQ(totp_alg_file_text(TotpAlg::kSha256), "Sha256");
  EXPECT_EQ(totp_alg_from_file_text("Sha1"), TotpAlg::kSha1);
  EXPECT_EQ(totp_alg_from_file_text("Sha256"), TotpAlg::kSha256);
  // Requests write "SHA1" and the file text is "Sha1"; the two spellings are not interchangeable.
  // Unlike the request reader, this one has no default: an unknown text gives nothing.
  EXPECT_FALSE(totp_alg_from_file_text("SHA1"));
  EXPECT_FALSE(totp_alg_from_file_text("sha256"));
  EXPECT_FALSE(totp_alg_from_file_text(""));
}

}  // namespace
}  // namespace zenk::totp
