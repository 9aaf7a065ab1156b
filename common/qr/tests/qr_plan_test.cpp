// The segment planner and the SVG drawing against qrcodegen (the oracle,
// on the Linux build machine only), on texts like the enrolment URIs that
// the vault draws.
#include <gtest/gtest.h>
#include <qrcodegen.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/qr/qr_segments.h"
#include "common/qr/qr_svg.h"
#include "common/qr/tests/qrcodegen_segments.h"

namespace zenk::qr {
namespace {

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

// Base32 of 32-byte secrets: all zeros, and 1, 2, 3 then zeros.
constexpr std::string_view kZeroSecret = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
constexpr std::string_view kSecret123 = "AEBAGAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

// The text of a TOTP enrolment URI as the vault writes it, for a
// percent-encoded `account`, six digits and a 30-second period.
std::string enrolment_uri(std::string_view account, std::string_view secret,
                          std::string_view algorithm) {
  std::string uri = "otpauth://totp/Zenk:";
  uri.append(account).append("?secret=").append(secret).append("&issuer=Zenk&algorithm=");
  uri.append(algorithm).append("&digits=6&period=30");
  return uri;
}

// The least bit length over every way of cutting `text` into segments,
// searched exhaustively (quadratic), as an oracle for the linear programme.
std::size_t brute_force_bits(std::string_view text, int version) {
  constexpr std::size_t kInf = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> best{0};  // best[i]: least bits for the first i bytes
  best.resize(text.size() + 1, kInf);
  for (std::size_t end = 1; end <= text.size(); ++end) {
    for (QrMode mode : {QrMode::kNumeric, QrMode::kAlphanumeric, QrMode::kByte}) {
      for (std::size_t begin = end; begin-- > 0;) {
        if (!qr_mode_allows(mode, static_cast<unsigned char>(text[begin]))) break;
        if (best[begin] == kInf) continue;
        best[end] = std::min(best[end], best[begin] + qr_segment_bits(mode, end - begin, version));
      }
    }
  }
  return best[text.size()];
}

constexpr std::array<int, 3> kRangeVersions = {1, 10, 27};

// --- Tables against qrcodegen ---------------------------------------------

TEST(QrTables, SegmentBitsMatchQrcodegen) {
  for (int v : kRangeVersions) {
    for (std::size_t n = 0; n <= 10; ++n) {
      SCOPED_TRACE(testing::Message() << "version " << v << " chars " << n);
      EXPECT_EQ(qr_segment_bits(QrMode::kNumeric, n, v),
                QrSegment::getTotalBits({QrSegment::makeNumeric(std::string(n, '7').c_str())}, v));
      EXPECT_EQ(qr_segment_bits(QrMode::kAlphanumeric, n, v),
                QrSegment::getTotalBits({QrSegment::makeAlphanumeric(std::string(n, 'Q').c_str())}, v));
      EXPECT_EQ(qr_segment_bits(QrMode::kByte, n, v),
                QrSegment::getTotalBits({QrSegment::makeBytes(std::vector<std::uint8_t>(n, 'q'))}, v));
    }
  }
}

// --- Segmentation ---------------------------------------------------------

TEST(QrSegmentation, KnownSplits) {
  struct Case {
    std::string_view text;
    std::vector<QrSegmentSpan> spans;
  };
  const Case cases[] = {
      {"", {}},
      {"0123456789", {{QrMode::kNumeric, 0, 10}}},
      {"HELLO WORLD", {{QrMode::kAlphanumeric, 0, 11}}},
      {"hello", {{QrMode::kByte, 0, 5}}},
      // A long digit run inside letters pays for its own segment...
      {"ABC1234567890123456DEF",
       {{QrMode::kAlphanumeric, 0, 3}, {QrMode::kNumeric, 3, 19}, {QrMode::kAlphanumeric, 19, 22}}},
      // ...a short one does not.
      {"ABC12DEF", {{QrMode::kAlphanumeric, 0, 8}}},
      {"abc", {{QrMode::kByte, 0, 3}}},
      {"abcABCDEFGHIJKLMNOPQRSTUVWXYZ",
       {{QrMode::kByte, 0, 3}, {QrMode::kAlphanumeric, 3, 29}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::size_t bits = 0;
    EXPECT_EQ(optimal_segments(c.text, 1, bits), c.spans);
  }
}

// The programme finds the true optimum, and never does worse than
// qrcodegen's own one-mode choice.
TEST(QrSegmentation, OptimalOnRandomTexts) {
  static constexpr std::string_view kAlphabet = "0123456789012345ABCDEFZ $%*+-./:abcz?&=\xC3\xBC";
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> length(1, 60);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const std::size_t n = length(rng);
    // Runs make mode switches worth taking.
    while (text.size() < n) text.append(1 + pick(rng) % 7, kAlphabet[pick(rng)]);
    for (int v : kRangeVersions) {
      SCOPED_TRACE(testing::Message() << "text " << text << " version " << v);
      std::size_t bits = 0;
      const std::vector<QrSegmentSpan> spans = optimal_segments(text, v, bits);
      ASSERT_EQ(bits, brute_force_bits(text, v));
      // The spans cover the text, alternate in mode and cost what was claimed.
      std::size_t at = 0;
      for (std::size_t i = 0; i < spans.size(); ++i) {
        EXPECT_EQ(spans[i].begin, at);
        EXPECT_LT(spans[i].begin, spans[i].end);
        if (i > 0) {
          EXPECT_NE(spans[i].mode, spans[i - 1].mode);
        }
        at = spans[i].end;
      }
      EXPECT_EQ(at, text.size());
      EXPECT_EQ(static_cast<int>(bits), QrSegment::getTotalBits(to_qrcodegen(text, spans), v));
      EXPECT_LE(static_cast<int>(bits),
                QrSegment::getTotalBits(QrSegment::makeSegments(text.c_str()), v));
    }
  }
}

TEST(QrSegmentation, PlanTakesTheSmallestVersion) {
  std::vector<std::string> texts = {"0", std::string(34, '1'), std::string(35, '1'),
                                    std::string(14, 'a'), std::string(15, 'a')};
  for (std::size_t account : {1u, 20u, 60u, 200u, 600u, 1500u}) {
    for (std::string_view algorithm : {"SHA1", "SHA256"}) {
      texts.emplace_back(enrolment_uri(std::string(account, 'x'), kZeroSecret, algorithm));
    }
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    const std::optional<QrPlan> plan = plan_qr(text);
    ASSERT_TRUE(plan);
    // qrcodegen, free to pick any version for our segments, picks ours; for
    // its own segments it never finds a smaller one.
    const QrCode ours = QrCode::encodeSegments(to_qrcodegen(text, plan->segments),
                                               QrCode::Ecc::MEDIUM, 1, 40, -1, false);
    EXPECT_EQ(ours.getVersion(), plan->version);
    const QrCode theirs = QrCode::encodeSegments(QrSegment::makeSegments(text.c_str()),
                                                 QrCode::Ecc::MEDIUM, 1, 40, -1, false);
    EXPECT_GE(theirs.getVersion(), plan->version);
  }
  // Numeric holds 34 digits at 1-M, not 35; byte mode 14 bytes, not 15.
  EXPECT_EQ(plan_qr(std::string(34, '1'))->version, 1);
  EXPECT_EQ(plan_qr(std::string(35, '1'))->version, 2);
  EXPECT_EQ(plan_qr(std::string(14, 'a'))->version, 1);
  EXPECT_EQ(plan_qr(std::string(15, 'a'))->version, 2);
}

TEST(QrSegmentation, TooLongForVersion40) {
  EXPECT_TRUE(plan_qr(std::string(2331, 'a')));  // byte capacity of 40-M
  EXPECT_FALSE(plan_qr(std::string(2332, 'a')));
  EXPECT_TRUE(plan_qr(std::string(5596, '9')));  // numeric capacity of 40-M
  EXPECT_FALSE(plan_qr(std::string(5597, '9')));
  EXPECT_FALSE(plan_qr(std::string(1'000'000, '9')));
}

// --- SVG drawing ----------------------------------------------------------

struct Drawing {
  int side = 0;
  int unit = 0;
  std::vector<std::vector<bool>> modules;  // [row][col] of the whole drawing
};

bool read_int(std::string_view& in, int& out) {
  const auto [end, ec] = std::from_chars(in.data(), in.data() + in.size(), out);
  if (ec != std::errc() || (in.size() > 1 && in[0] == '0' && end != in.data() + 1)) return false;
  in.remove_prefix(static_cast<std::size_t>(end - in.data()));
  return true;
}

bool eat(std::string_view& in, std::string_view token) {
  if (!in.starts_with(token)) return false;
  in.remove_prefix(token.size());
  return true;
}

// Reads the drawing back, insisting on the exact text layout: fixed header,
// one closed u-by-u square per command, on the module grid, in row-major
// order without repeats.
std::optional<Drawing> parse_svg(std::string_view svg, int modules_per_side) {
  Drawing d;
  const int width = modules_per_side + 8;
  d.unit = (220 + width - 1) / width;
  d.side = d.unit * width;
  const std::string s = std::to_string(d.side);
  const std::string head = "<?xml version=\"1.0\" standalone=\"yes\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
                           "version=\"1.1\" width=\"" + s + "\" height=\"" + s + "\" viewBox=\"0 0 " + s +
                           " " + s + "\" shape-rendering=\"crispEdges\"><rect x=\"0\" y=\"0\" width=\"" + s +
                           "\" height=\"" + s + "\" fill=\"#fff\"/><path fill=\"#000\" d=\"";
  if (!eat(svg, head)) return std::nullopt;
  d.modules.assign(static_cast<std::size_t>(width), std::vector<bool>(static_cast<std::size_t>(width)));
  long previous = -1;
  while (!eat(svg, "\"/></svg>")) {
    int x, y, h, v, x2, y2;
    if (!(eat(svg, "M") && read_int(svg, x) && eat(svg, " ") && read_int(svg, y) && eat(svg, "h") &&
          read_int(svg, h) && eat(svg, "v") && read_int(svg, v) && eat(svg, "H") && read_int(svg, x2) &&
          eat(svg, "V") && read_int(svg, y2))) {
      return std::nullopt;
    }
    if (h != d.unit || v != d.unit || x2 != x || y2 != y || x % d.unit || y % d.unit) return std::nullopt;
    const int col = x / d.unit, row = y / d.unit;
    if (col < 4 || row < 4 || col >= width - 4 || row >= width - 4) return std::nullopt;
    const long order = static_cast<long>(row) * width + col;
    if (order <= previous) return std::nullopt;
    previous = order;
    d.modules[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = true;
  }
  if (!svg.empty()) return std::nullopt;
  return d;
}

TEST(QrSvg, DrawsExactlyTheSymbol) {
  const std::string uri = enrolment_uri("alice%40example.org", kSecret123, "SHA1");
  const platform::SecretString svg = qr_svg(uri);
  const std::optional<QrPlan> plan = plan_qr(uri);
  ASSERT_TRUE(plan);
  const QrCode qr = QrCode::encodeSegments(to_qrcodegen(uri, plan->segments), QrCode::Ecc::MEDIUM,
                                           plan->version, plan->version, -1, false);
  const std::optional<Drawing> d = parse_svg(svg, qr.getSize());
  ASSERT_TRUE(d) << svg.substr(0, 400);
  for (int row = 0; row < qr.getSize(); ++row) {
    for (int col = 0; col < qr.getSize(); ++col) {
      ASSERT_EQ(d->modules[static_cast<std::size_t>(row + 4)][static_cast<std::size_t>(col + 4)],
                qr.getModule(col, row))
          << "row " << row << " col " << col;
    }
  }
}

TEST(QrSvg, SideAndModuleSizePerVersion) {
  struct Case {
    std::size_t bytes;  // a run of lower-case letters: byte mode
    int version;
    int unit;
    int side;
  };
  const Case cases[] = {{14, 1, 8, 232}, {26, 2, 7, 231}, {42, 3, 6, 222}, {2331, 40, 2, 370}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const std::string text(c.bytes, 'a');
    ASSERT_EQ(plan_qr(text)->version, c.version);
    const platform::SecretString svg = qr_svg(text);
    const int n = 17 + 4 * c.version;
    const std::optional<Drawing> d = parse_svg(svg, n);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->unit, c.unit);
    EXPECT_EQ(d->side, c.side);
    if (c.unit == 8) {
      // The top-left module of a symbol is always dark (finder pattern).
      EXPECT_NE(std::string_view(svg).find("d=\"M32 32h8v8H32V32M"), std::string_view::npos);
    }
  }
}

TEST(QrSvg, EmptyWhenTheTextDoesNotFit) {
  const std::string uri = enrolment_uri(std::string(4000, 'x'), kZeroSecret, "SHA256");
  EXPECT_GT(uri.size(), 4000u);
  EXPECT_TRUE(qr_svg(uri).empty());
}

}  // namespace
}  // namespace zenk::qr
