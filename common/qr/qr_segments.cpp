#include "common/qr/qr_segments.h"

#include <array>
#include <limits>

#include "common/platform/wipe.h"

namespace zenk::qr {
namespace {

constexpr int kModeCount = 3;
constexpr std::array<QrMode, kModeCount> kModes = {QrMode::kNumeric, QrMode::kAlphanumeric,
                                                   QrMode::kByte};
constexpr std::size_t kModeIndicatorBits = 4;

// Costs in sixths of a bit, so that numeric (10 bits per 3 digits) and
// alphanumeric (11 bits per 2 characters) are whole numbers per character.
constexpr std::array<std::uint64_t, kModeCount> kSixthsPerChar = {20, 33, 48};

constexpr std::uint64_t round_up_to_bit(std::uint64_t sixths) { return (sixths + 5) / 6 * 6; }

int index_of(QrMode mode) { return static_cast<int>(mode); }

// The versions that share one set of count-field widths.
constexpr std::array<std::array<int, 2>, 3> kVersionRanges = {{{1, 9}, {10, 26}, {27, 40}}};

}  // namespace

int qr_char_count_bits(QrMode mode, int version) noexcept {
  const int range = version <= 9 ? 0 : version <= 26 ? 1 : 2;
  switch (mode) {
    case QrMode::kNumeric:
      return std::array{10, 12, 14}[static_cast<std::size_t>(range)];
    case QrMode::kAlphanumeric:
      return std::array{9, 11, 13}[static_cast<std::size_t>(range)];
    case QrMode::kByte:
      return std::array{8, 16, 16}[static_cast<std::size_t>(range)];
  }
  return 16;
}

bool qr_mode_allows(QrMode mode, unsigned char c) noexcept {
  switch (mode) {
    case QrMode::kNumeric:
      return c >= '0' && c <= '9';
    case QrMode::kAlphanumeric:
      return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '$' ||
             c == '%' || c == '*' || c == '+' || c == '-' || c == '.' || c == '/' || c == ':';
    case QrMode::kByte:
      return true;
  }
  return false;
}

std::size_t qr_segment_bits(QrMode mode, std::size_t chars, int version) noexcept {
  const std::size_t head = kModeIndicatorBits + static_cast<std::size_t>(qr_char_count_bits(mode, version));
  switch (mode) {
    case QrMode::kNumeric:
      return head + chars / 3 * 10 + std::array<std::size_t, 3>{0, 4, 7}[chars % 3];
    case QrMode::kAlphanumeric:
      return head + chars / 2 * 11 + (chars % 2) * 6;
    case QrMode::kByte:
      return head + chars * 8;
  }
  return head;
}

std::vector<QrSegmentSpan> optimal_segments(std::string_view text, int version,
                                            std::size_t& out_bits) {
  out_bits = 0;
  std::vector<QrSegmentSpan> segments;
  const std::size_t n = text.size();
  if (n == 0) return segments;

  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  std::array<std::uint64_t, kModeCount> head{};
  for (QrMode m : kModes) {
    head[index_of(m)] =
        6 * (kModeIndicatorBits + static_cast<std::uint64_t>(qr_char_count_bits(m, version)));
  }

  // cost[m]: least cost (in sixths) of the prefix so far when its last
  // character is in mode m. The open segment's cost stays fractional; a
  // segment is rounded up to whole bits when the next one starts, which makes
  // every segment cost exactly what the standard's bit layout costs.
  std::array<std::uint64_t, kModeCount> cost;
  cost.fill(kNone);
  // came_from[i][m]: the mode of character i-1 on the best path that puts
  // character i in mode m.
  std::vector<std::array<std::uint8_t, kModeCount>> came_from(n);

  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::array<std::uint64_t, kModeCount> next;
    next.fill(kNone);
    for (QrMode m : kModes) {
      const int j = index_of(m);
      if (!qr_mode_allows(m, c)) continue;
      if (i == 0) {
        next[j] = head[j] + kSixthsPerChar[j];
        came_from[i][j] = static_cast<std::uint8_t>(j);
        continue;
      }
      for (int k = 0; k < kModeCount; ++k) {
        if (cost[k] == kNone) continue;
        const std::uint64_t candidate =
            k == j ? cost[k] + kSixthsPerChar[j]
                   : round_up_to_bit(cost[k]) + head[j] + kSixthsPerChar[j];
        if (candidate < next[j]) {
          next[j] = candidate;
          came_from[i][j] = static_cast<std::uint8_t>(k);
        }
      }
    }
    cost = next;
  }

  int last = index_of(QrMode::kByte);  // byte mode always has a path
  for (int k = 0; k < kModeCount; ++k) {
    if (cost[k] != kNone && round_up_to_bit(cost[k]) < round_up_to_bit(cost[last])) last = k;
  }
  out_bits = static_cast<std::size_t>(round_up_to_bit(cost[last]) / 6);

  // Walk back along the best path, closing a segment at every mode change.
  std::size_t end = n;
  int mode = last;
  for (std::size_t i = n; i-- > 0;) {
    const int previous = came_from[i][mode];
    if (i == 0 || previous != mode) {
      segments.push_back(QrSegmentSpan{kModes[mode], i, end});
      end = i;
    }
    mode = previous;
  }
  // The modes chosen per character say which characters are digits or
  // letters, and the text may hold a secret.
  platform::secure_zero(came_from.data(), came_from.size() * sizeof came_from[0]);
  return {segments.rbegin(), segments.rend()};
}

std::optional<QrPlan> plan_qr(std::string_view text, QrLevel level) {
  // No mode costs less than 10/3 bits per character: longer texts cannot fit
  // even version 40, and refusing them early bounds the work on hostile input.
  const std::size_t max_bits = 8 * static_cast<std::size_t>(qr_data_codewords(kQrMaxVersion, level));
  if (text.size() > max_bits * 3 / 10) return std::nullopt;

  for (const auto& [first, last] : kVersionRanges) {
    QrPlan plan;
    plan.segments = optimal_segments(text, first, plan.bits);
    for (int v = first; v <= last; ++v) {
      if (plan.bits <= 8 * static_cast<std::size_t>(qr_data_codewords(v, level))) {
        plan.version = v;
        return plan;
      }
    }
  }
  return std::nullopt;
}

}  // namespace zenk::qr
