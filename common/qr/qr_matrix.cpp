#include "common/qr/qr_matrix.h"

#include <algorithm>
#include <cstdlib>

#include "common/qr/qr_format_info.h"

namespace zenk::qr {
namespace {

constexpr int kTimingLine = 6;

void set_function(QrGrid& grid, int row, int col, bool dark) {
  const std::size_t i = grid.at(row, col);
  grid.modules[i] = dark ? 1 : 0;
  grid.function[i] = 1;
}

int chebyshev(int dr, int dc) { return std::max(std::abs(dr), std::abs(dc)); }

// A finder centred at (row, col) with its light separator ring, clipped to
// the symbol.
void draw_finder(QrGrid& grid, int row, int col) {
  for (int dr = -4; dr <= 4; ++dr) {
    for (int dc = -4; dc <= 4; ++dc) {
      const int r = row + dr;
      const int c = col + dc;
      if (r < 0 || r >= grid.size || c < 0 || c >= grid.size) continue;
      const int ring = chebyshev(dr, dc);
      set_function(grid, r, c, ring != 2 && ring != 4);
    }
  }
}

void draw_alignment(QrGrid& grid, int row, int col) {
  for (int dr = -2; dr <= 2; ++dr) {
    for (int dc = -2; dc <= 2; ++dc) set_function(grid, row + dr, col + dc, chebyshev(dr, dc) != 1);
  }
}

// Calls put(bit, row, col) for every module of both format copies; bit 0 is
// the least significant bit of the format word.
template <typename Put>
void for_each_format_module(int size, Put put) {
  // Around the top-left finder: up column 8, then left along row 8, jumping
  // the timing lines.
  for (int bit = 0; bit <= 5; ++bit) put(bit, bit, 8);
  put(6, 7, 8);
  put(7, 8, 8);
  put(8, 8, 7);
  for (int bit = 9; bit < 15; ++bit) put(bit, 8, 14 - bit);
  // Split between the other two finders: row 8 leftwards from the right edge,
  // then column 8 downwards to the bottom edge.
  for (int bit = 0; bit < 8; ++bit) put(bit, 8, size - 1 - bit);
  for (int bit = 8; bit < 15; ++bit) put(bit, size - 15 + bit, 8);
}

}  // namespace

QrGrid qr_function_grid(int version) {
  QrGrid grid;
  grid.size = qr_symbol_size(version);
  const auto cells = static_cast<std::size_t>(grid.size) * static_cast<std::size_t>(grid.size);
  grid.modules.assign(cells, 0);
  grid.function.assign(cells, 0);
  const int n = grid.size;

  for (int i = 0; i < n; ++i) {
    set_function(grid, kTimingLine, i, i % 2 == 0);
    set_function(grid, i, kTimingLine, i % 2 == 0);
  }
  draw_finder(grid, 3, 3);
  draw_finder(grid, 3, n - 4);
  draw_finder(grid, n - 4, 3);

  const std::span<const std::uint8_t> centres = qr_alignment_centres(version);
  const std::size_t last = centres.empty() ? 0 : centres.size() - 1;
  for (std::size_t i = 0; i < centres.size(); ++i) {
    for (std::size_t j = 0; j < centres.size(); ++j) {
      // Three corners belong to the finders.
      if ((i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0)) continue;
      draw_alignment(grid, centres[i], centres[j]);
    }
  }

  for_each_format_module(n, [&](int, int row, int col) { set_function(grid, row, col, false); });
  set_function(grid, n - 8, 8, true);  // the dark module beside the lower-left format copy

  if (version >= 7) {
    // Two 6-by-3 blocks beside the upper-right and lower-left finders, one the
    // transpose of the other.
    const std::uint32_t word = qr_version_word(version);
    for (int bit = 0; bit < kQrVersionBits; ++bit) {
      const bool dark = (word >> bit) & 1u;
      const int near = bit / 3;
      const int far = n - 11 + bit % 3;
      set_function(grid, near, far, dark);
      set_function(grid, far, near, dark);
    }
  }
  return grid;
}

void qr_draw_format(QrGrid& grid, QrLevel level, int mask) noexcept {
  const std::uint32_t word = qr_format_word(level, mask);
  for_each_format_module(grid.size, [&](int bit, int row, int col) {
    grid.modules[grid.at(row, col)] = static_cast<std::uint8_t>((word >> bit) & 1u);
  });
}

void qr_place_codewords(QrGrid& grid, std::span<const std::uint8_t> codewords) noexcept {
  const int n = grid.size;
  const std::size_t total_bits = 8 * codewords.size();
  std::size_t bit = 0;
  for (int right = n - 1; right >= 1; right -= 2) {
    if (right == kTimingLine) right = kTimingLine - 1;
    // Column pairs alternate direction, starting upwards at the right edge.
    const bool upward = ((right + 1) & 2) == 0;
    for (int step = 0; step < n; ++step) {
      const int row = upward ? n - 1 - step : step;
      for (int col = right; col >= right - 1; --col) {
        const std::size_t i = grid.at(row, col);
        if (grid.function[i] != 0 || bit >= total_bits) continue;
        grid.modules[i] = static_cast<std::uint8_t>((codewords[bit / 8] >> (7 - bit % 8)) & 1u);
        ++bit;
      }
    }
  }
}

}  // namespace zenk::qr
