// The module grid of a QR symbol while it is built: the function patterns
// (finders with separators, timing, alignment, dark module, format and
// version information) and the zigzag placement of the codewords.
#ifndef ZENK_COMMON_QR_QR_MATRIX_H_
#define ZENK_COMMON_QR_QR_MATRIX_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/qr/qr_encoder.h"
#include "common/qr/qr_tables.h"

namespace zenk::qr {

// `size` modules per side, row-major. `function` marks the modules that carry
// no data (patterns and the reserved format and version areas); masks leave
// them alone.
struct QrGrid {
  int size = 0;
  QrBytes modules;                     // 1 for dark
  std::vector<std::uint8_t> function;  // 1 for a function module

  [[nodiscard]] std::size_t at(int row, int col) const noexcept {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(size) +
           static_cast<std::size_t>(col);
  }
};

// qr_function_grid returns the grid of `version` (1 to 40) with every function
// pattern drawn, the version information included, the format areas reserved
// (light until qr_draw_format) and every data module light.
[[nodiscard]] QrGrid qr_function_grid(int version);

// qr_draw_format writes both copies of the format information of `level` and
// `mask` into the reserved areas of `grid`.
void qr_draw_format(QrGrid& grid, QrLevel level, int mask) noexcept;

// qr_place_codewords writes `codewords` (qr_raw_codewords of the version),
// most significant bit first, into the data modules of `grid` in the
// standard's order: two-module columns from the right edge, up and down in
// turn, the vertical timing column skipped. Modules left over (the remainder
// bits) stay light.
void qr_place_codewords(QrGrid& grid, std::span<const std::uint8_t> codewords) noexcept;

}  // namespace zenk::qr

#endif  // ZENK_COMMON_QR_QR_MATRIX_H_
