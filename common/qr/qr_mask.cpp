#include "common/qr/qr_mask.h"

#include <array>
#include <cstddef>
#include <cstdlib>

#include "common/platform/invariant.h"
#include "common/platform/wipe.h"

namespace zenk::qr {
namespace {

// A line of the largest symbol has at most one run per module, plus the
// empty light runs before and after a line that begins and ends dark.
constexpr int kMaxLine = qr_symbol_size(kQrMaxVersion);
constexpr std::size_t kMaxRuns = kMaxLine + 2;

// The mask conditions on row i and column j, one instance per mask so that
// the loops below inline them.
template <int kMask>
constexpr bool flips(int i, int j) {
  if constexpr (kMask == 0) return (i + j) % 2 == 0;
  if constexpr (kMask == 1) return i % 2 == 0;
  if constexpr (kMask == 2) return j % 3 == 0;
  if constexpr (kMask == 3) return (i + j) % 3 == 0;
  if constexpr (kMask == 4) return (i / 2 + j / 3) % 2 == 0;
  if constexpr (kMask == 5) return (i * j) % 2 + (i * j) % 3 == 0;
  if constexpr (kMask == 6) return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
  if constexpr (kMask == 7) return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
  return false;
}

template <int kMask>
void flip_data_modules(QrGrid& grid) {
  std::uint8_t* m = grid.modules.data();
  const std::uint8_t* f = grid.function.data();
  for (int row = 0; row < grid.size; ++row) {
    for (int col = 0; col < grid.size; ++col, ++m, ++f) {
      *m = static_cast<std::uint8_t>(*m ^ ((flips<kMask>(row, col) ? 1 : 0) & (*f ^ 1)));
    }
  }
}

using RunLengths = std::array<int, kMaxRuns>;

// The N1 and N3 penalty of one line; `inside` is scratch space for its runs.
long line_penalty(const std::uint8_t* first, std::size_t stride, int n, RunLengths& inside) {
  // Runs alternate in colour; the list starts and ends with a light run,
  // empty when the line begins or ends dark. `inside` counts the modules of a
  // run within the symbol; the outer light runs also reach into the quiet
  // zone, which is at least as wide as any finder-like pattern needs.
  ZENK_INVARIANT(n >= 1 && n <= kMaxLine);
  // Arithmetic rather than branches on the colours, which a masked symbol
  // makes unpredictable: each step stores the open run's length so far.
  inside[0] = 0;
  std::size_t last = 0;  // the open run
  unsigned length = 0;
  unsigned colour = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned module = first[static_cast<std::size_t>(i) * stride];
    const unsigned change = module ^ colour;  // modules are 0 or 1
    last += change;
    length = (length & (change - 1)) + 1;  // a new run starts at 1
    inside[last] = static_cast<int>(length);
    colour = module;
  }
  if (colour != 0) inside[++last] = 0;
  const std::size_t runs = last + 1;

  long penalty = 0;
  for (std::size_t r = 0; r < runs; ++r) {
    // 3 for a run of 5, 1 more for each module beyond.
    if (inside[r] >= 5) penalty += kQrPenaltyRun + (inside[r] - 5);
  }

  const auto light_width = [&](std::size_t r) {
    return inside[r] + (r == 0 || r == runs - 1 ? n : 0);
  };
  for (std::size_t r = 1; r + 5 < runs; r += 2) {  // r: the first dark run
    const int k = inside[r];
    // Bitwise: one rarely taken branch instead of four unpredictable ones.
    if (!((inside[r + 1] == k) & (inside[r + 2] == 3 * k) & (inside[r + 3] == k) &
          (inside[r + 4] == k))) {
      continue;
    }
    const int before = light_width(r - 1);
    const int after = light_width(r + 5);
    if (before >= 4 * k && after >= k) penalty += kQrPenaltyFinder;
    if (after >= 4 * k && before >= k) penalty += kQrPenaltyFinder;
  }
  return penalty;
}

}  // namespace

long qr_line_penalty(const std::uint8_t* first, std::size_t stride, int length) noexcept {
  RunLengths runs;
  const long penalty = line_penalty(first, stride, length, runs);
  platform::secure_zero(runs.data(), sizeof runs);
  return penalty;
}

long qr_balance_penalty(long dark, long total) noexcept {
  // The deviation from half dark in 5 % steps is |20 * dark - 10 * total| /
  // total; up to one step costs nothing, up to two steps one weight, and so
  // on.
  const long deviation = std::labs(20 * dark - 10 * total);
  const long steps = (deviation + total - 1) / total;  // rounded up
  return steps > 1 ? kQrPenaltyBalance * (steps - 1) : 0;
}

bool qr_mask_flips(int mask, int row, int col) noexcept {
  switch (mask) {
    case 0:
      return flips<0>(row, col);
    case 1:
      return flips<1>(row, col);
    case 2:
      return flips<2>(row, col);
    case 3:
      return flips<3>(row, col);
    case 4:
      return flips<4>(row, col);
    case 5:
      return flips<5>(row, col);
    case 6:
      return flips<6>(row, col);
    case 7:
      return flips<7>(row, col);
    default:
      return false;
  }
}

void qr_apply_mask(QrGrid& grid, int mask) noexcept {
  switch (mask) {
    case 0:
      return flip_data_modules<0>(grid);
    case 1:
      return flip_data_modules<1>(grid);
    case 2:
      return flip_data_modules<2>(grid);
    case 3:
      return flip_data_modules<3>(grid);
    case 4:
      return flip_data_modules<4>(grid);
    case 5:
      return flip_data_modules<5>(grid);
    case 6:
      return flip_data_modules<6>(grid);
    case 7:
      return flip_data_modules<7>(grid);
    default:
      return;
  }
}

long qr_penalty(std::span<const std::uint8_t> modules, int size) noexcept {
  const auto n = static_cast<std::size_t>(size);
  ZENK_INVARIANT(modules.size() == n * n);
  const std::uint8_t* m = modules.data();
  // The run lengths of a line spell out its modules: wiped once at the end.
  RunLengths runs;
  long penalty = 0;
  for (std::size_t i = 0; i < n; ++i) {
    penalty += line_penalty(m + i * n, 1, size, runs);  // row i
    penalty += line_penalty(m + i, n, size, runs);      // column i
  }
  platform::secure_zero(runs.data(), sizeof runs);

  long dark = 0;
  for (std::size_t i = 0; i < n * n; ++i) dark += m[i];
  for (std::size_t r = 0; r + 1 < n; ++r) {
    const std::uint8_t* top = m + r * n;
    const std::uint8_t* bottom = top + n;
    long blocks = 0;
    for (std::size_t c = 0; c + 1 < n; ++c) {
      // Modules are 0 or 1, so the four agree exactly when no xor is set.
      const unsigned v = top[c];
      blocks += ((v ^ top[c + 1]) | (v ^ bottom[c]) | (v ^ bottom[c + 1])) == 0 ? 1 : 0;
    }
    penalty += kQrPenaltyBlock * blocks;
  }
  return penalty + qr_balance_penalty(dark, static_cast<long>(n * n));
}

}  // namespace zenk::qr
