// Our QR encoder against qrcodegen: for the same segments, version, level and
// mask both must draw the same module matrix. The texts are generated so that
// every version of every level is hit, at both ends of its capacity.
//
// ZENK_QR_ORACLE_ROUNDS (default 2) sets how many texts each version of each
// level gets; every text is drawn with the chosen mask and with one fixed mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <qrcodegen.hpp>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/qr/qr_encoder.h"
#include "common/qr/qr_segments.h"
#include "common/qr/qr_tables.h"
#include "common/qr/tests/qrcodegen_segments.h"

namespace zenk::qr {
namespace {

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

constexpr std::array<QrLevel, 4> kLevels = {QrLevel::kL, QrLevel::kM, QrLevel::kQ, QrLevel::kH};

QrCode::Ecc ecc_of(QrLevel level) {
  switch (level) {
    case QrLevel::kL:
      return QrCode::Ecc::LOW;
    case QrLevel::kM:
      return QrCode::Ecc::MEDIUM;
    case QrLevel::kQ:
      return QrCode::Ecc::QUARTILE;
    case QrLevel::kH:
      return QrCode::Ecc::HIGH;
  }
  return QrCode::Ecc::LOW;
}

const char* name_of(QrLevel level) {
  return std::array{"L", "M", "Q", "H"}[static_cast<std::size_t>(level)];
}

// Compares the two matrices module by module and names the first difference.
testing::AssertionResult same_symbol(const QrSymbol& ours, const QrCode& theirs) {
  if (ours.size != theirs.getSize()) {
    return testing::AssertionFailure() << "size " << ours.size << " vs " << theirs.getSize();
  }
  if (ours.mask != theirs.getMask()) {
    return testing::AssertionFailure() << "mask " << ours.mask << " vs " << theirs.getMask();
  }
  for (int row = 0; row < ours.size; ++row) {
    for (int col = 0; col < ours.size; ++col) {
      if (ours.dark(row, col) != theirs.getModule(col, row)) {
        return testing::AssertionFailure() << "module at row " << row << " col " << col;
      }
    }
  }
  return testing::AssertionSuccess();
}

// Encodes with both and compares; `mask` -1 lets both choose.
testing::AssertionResult both_agree(std::string_view text, const std::vector<QrSegmentSpan>& spans,
                                    int version, QrLevel level, int mask) {
  const auto ours =
      qr_encode(text, spans, version, level, mask < 0 ? std::nullopt : std::optional<int>(mask));
  if (!ours) return testing::AssertionFailure() << "ours failed: " << display_text(ours.error());
  const QrCode theirs = QrCode::encodeSegments(to_qrcodegen(text, spans), ecc_of(level), version,
                                               version, mask, false);
  return same_symbol(*ours, theirs);
}

int rounds_from_environment() {
  const char* value = std::getenv("ZENK_QR_ORACLE_ROUNDS");
  if (value == nullptr) return 2;
  const int n = std::atoi(value);
  return n > 0 ? n : 2;
}

enum class Kind { kNumeric, kAlphanumeric, kBytes, kMixed, kUri };
constexpr std::array<Kind, 5> kKinds = {Kind::kNumeric, Kind::kAlphanumeric, Kind::kBytes,
                                        Kind::kMixed, Kind::kUri};
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kAlphanumericOnly = "ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
// Bytes neither of the other modes holds, with UTF-8 sequences among them.
constexpr std::string_view kByteOnly = "abcxyz?&=#_~\xC3\xBC\xE2\x82\xAC\x01\x7F\xFF";

char pick(std::string_view from, std::mt19937& rng) {
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

// A text longer than any symbol holds at level L; the tests cut prefixes.
std::string long_text(Kind kind, std::mt19937& rng) {
  constexpr std::size_t kLength = 7100;  // numeric capacity of 40-L is 7089
  std::string text;
  switch (kind) {
    case Kind::kNumeric:
      while (text.size() < kLength) text.push_back(pick(kDigits, rng));
      break;
    case Kind::kAlphanumeric:
      while (text.size() < kLength) {
        text.push_back(pick(rng() % 3 == 0 ? kDigits : kAlphanumericOnly, rng));
      }
      break;
    case Kind::kBytes:
      while (text.size() < kLength) text.push_back(static_cast<char>(rng() & 0xFF));
      break;
    case Kind::kMixed:
      // Runs long enough that the planner switches modes.
      while (text.size() < kLength) {
        const std::string_view from = std::array{kDigits, kAlphanumericOnly, kByteOnly}[rng() % 3];
        for (std::size_t n = 1 + rng() % 24; n > 0; --n) text.push_back(pick(from, rng));
      }
      break;
    case Kind::kUri: {
      // Shaped like a TOTP enrolment URI: a byte-mode label, then a long
      // alphanumeric-looking Base32 secret and numeric parameters.
      constexpr std::string_view kBase32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
      std::string account;
      while (account.size() < kLength) {
        account.push_back(pick(rng() % 2 ? kByteOnly : kAlphanumericOnly, rng));
      }
      text = "otpauth://totp/Zenk%20Browser:" + account + "?secret=";
      for (int i = 0; i < 52; ++i) text.push_back(pick(kBase32, rng));
      text += rng() % 2 ? "&algorithm=SHA1&digits=6" : "&algorithm=SHA256&digits=8";
      text += "&period=30&issuer=Zenk%20Browser";
      break;
    }
  }
  return text;
}

int planned_version(std::string_view text, QrLevel level) {
  const std::optional<QrPlan> plan = plan_qr(text, level);
  return plan ? plan->version : kQrMaxVersion + 1;
}

// The least prefix length of `text`, from `from` on, whose plan needs at
// least `version`. The plan's version grows with the prefix; the search
// gallops from `from` so that it plans only prefixes of about the answer's
// length.
std::size_t first_prefix_needing(std::string_view text, QrLevel level, int version,
                                 std::size_t from) {
  if (planned_version(text.substr(0, from), level) >= version) return from;
  std::size_t lo = from;  // needs less than `version`
  std::size_t step = 1;
  while (lo + step < text.size() && planned_version(text.substr(0, lo + step), level) < version) {
    lo += step;
    step *= 2;
  }
  std::size_t hi = std::min(lo + step, text.size());  // needs `version` or more
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    (planned_version(text.substr(0, mid), level) >= version ? hi : lo) = mid;
  }
  return hi;
}

TEST(QrOracle, SameMatrixForEveryVersionLevelAndMask) {
  const int rounds = rounds_from_environment();
  int symbols = 0;
  std::array<int, kQrMaskCount> fixed_masks{};
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
      std::mt19937 rng(static_cast<std::uint32_t>(1000 * round + k));
      const std::string text = long_text(kKinds[k], rng);
      for (std::size_t l = 0; l < kLevels.size(); ++l) {
        const QrLevel level = kLevels[l];
        // Each round draws every version of every level once, the kinds of
        // text taking turns.
        std::vector<int> versions;
        for (int v = kQrMinVersion; v <= kQrMaxVersion; ++v) {
          if ((static_cast<std::size_t>(v + round) + l) % kKinds.size() == k) versions.push_back(v);
        }
        std::size_t searched = 0;
        for (int v : versions) {
          // [lo, hi): the prefix lengths that need exactly version v.
          const std::size_t lo = first_prefix_needing(text, level, v, searched);
          const std::size_t hi = first_prefix_needing(text, level, v + 1, lo);
          searched = hi;
          ASSERT_LT(lo, hi) << "no prefix needs version " << v;
          // The first rounds take the fullest and the shortest prefix of the
          // version (the fullest leaves little or no room for the terminator).
          const std::size_t length =
              round == 0   ? hi - 1
              : round == 1 ? lo
                           : std::uniform_int_distribution<std::size_t>(lo, hi - 1)(rng);
          const std::string_view prefix = std::string_view(text).substr(0, length);
          const std::optional<QrPlan> plan = plan_qr(prefix, level);
          ASSERT_TRUE(plan);
          ASSERT_EQ(plan->version, v);
          const int mask = (v + round) % kQrMaskCount;  // each mask five times per level
          SCOPED_TRACE(testing::Message()
                       << "round " << round << " kind " << k << " level " << name_of(level)
                       << " version " << v << " length " << length << " fixed mask " << mask);
          ASSERT_TRUE(both_agree(prefix, plan->segments, v, level, -1));
          ASSERT_TRUE(both_agree(prefix, plan->segments, v, level, mask));
          ++symbols;
          ++fixed_masks[static_cast<std::size_t>(mask)];
        }
      }
    }
  }
  EXPECT_EQ(symbols, rounds * kQrMaxVersion * static_cast<int>(kLevels.size()));
  std::printf("[ oracle   ] %d texts, each with the chosen mask and one fixed mask (", symbols);
  for (int m = 0; m < kQrMaskCount; ++m)
    std::printf("%s%d", m ? ", " : "", fixed_masks[static_cast<std::size_t>(m)]);
  std::printf(" per mask)\n");
}

// Segment lists that the planner never makes: modes kept for text that a
// cheaper mode would hold, neighbours in the same mode, empty segments, and
// far more room than the data needs (long runs of pad codewords).
TEST(QrOracle, UnplannedSegmentsAndRoomySymbols) {
  std::mt19937 rng(77);
  for (int round = 0; round < 60; ++round) {
    std::string text;
    std::vector<QrSegmentSpan> spans;
    const std::size_t count = 1 + rng() % 6;
    for (std::size_t s = 0; s < count; ++s) {
      const auto mode = static_cast<QrMode>(rng() % 3);
      const std::string_view from = mode == QrMode::kNumeric        ? kDigits
                                    : mode == QrMode::kAlphanumeric ? kAlphanumericOnly
                                                                    : kByteOnly;
      const std::size_t begin = text.size();
      for (std::size_t n = rng() % 12; n > 0; --n) {
        // Byte segments may also hold digits and letters.
        text.push_back(mode == QrMode::kByte && rng() % 2 ? pick(kDigits, rng) : pick(from, rng));
      }
      spans.push_back({mode, begin, text.size()});
    }
    const QrLevel level = kLevels[rng() % 4];
    const int version = 1 + static_cast<int>(rng() % kQrMaxVersion);
    const std::size_t bits = QrSegment::getTotalBits(to_qrcodegen(text, spans), version);
    if (bits > 8 * static_cast<std::size_t>(qr_data_codewords(version, level))) continue;
    SCOPED_TRACE(testing::Message() << "round " << round << " version " << version);
    EXPECT_TRUE(both_agree(text, spans, version, level, -1));
  }
}

TEST(QrOracle, CapacityOfEveryVersionAndLevel) {
  for (QrLevel level : kLevels) {
    for (int v = kQrMinVersion; v <= kQrMaxVersion; ++v) {
      SCOPED_TRACE(testing::Message() << name_of(level) << v);
      // The bytes that fill the symbol exactly, and one more.
      const int head = 4 + qr_char_count_bits(QrMode::kByte, v);
      const std::size_t n = static_cast<std::size_t>((8 * qr_data_codewords(v, level) - head) / 8);
      const std::string text(n + 1, 'q');
      const std::vector<QrSegmentSpan> fits = {{QrMode::kByte, 0, n}};
      const std::vector<QrSegmentSpan> over = {{QrMode::kByte, 0, n + 1}};
      EXPECT_TRUE(both_agree(text, fits, v, level, 3));
      EXPECT_EQ(qr_encode(text, over, v, level, 3).error(), QrEncodeError::kTooLong);
      EXPECT_THROW(
          (void)QrCode::encodeSegments(to_qrcodegen(text, over), ecc_of(level), v, v, 3, false),
          qrcodegen::data_too_long);
    }
  }
}

}  // namespace
}  // namespace zenk::qr
