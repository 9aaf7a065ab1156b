// The eight data masks of a QR symbol and the penalty rules that choose one.
#ifndef ZENK_COMMON_QR_QR_MASK_H_
#define ZENK_COMMON_QR_QR_MASK_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/qr/qr_matrix.h"

namespace zenk::qr {

// The weights of the four penalty rules.
inline constexpr int kQrPenaltyRun = 3;       // N1: a run of 5 in a line, +1 per extra module
inline constexpr int kQrPenaltyBlock = 3;     // N2: each 2-by-2 block of one colour
inline constexpr int kQrPenaltyFinder = 40;   // N3: each finder-like 1:1:3:1:1 pattern
inline constexpr int kQrPenaltyBalance = 10;  // N4: each 5 % step away from half dark

// qr_mask_flips reports whether mask `mask` (0 to 7) inverts the data module
// at (row, col).
[[nodiscard]] bool qr_mask_flips(int mask, int row, int col) noexcept;

// qr_apply_mask inverts every data module of `grid` that `mask` selects;
// applying the same mask again undoes it.
void qr_apply_mask(QrGrid& grid, int mask) noexcept;

// qr_penalty returns the penalty of a finished symbol of `size` (at most 177)
// modules per side (`modules` row-major, 1 for dark and 0 for light),
// function patterns and format information included:
//  - N1: every run of 5 or more modules of one colour in a row or column adds
//    3, and 1 more for each module beyond 5;
//  - N2: every 2-by-2 square of one colour adds 3 (squares may overlap);
//  - N3: every dark-light-dark-light-dark stretch of a row or column with the
//    widths k, k, 3k, k, k adds 40 for each side on which a light stretch at
//    least 4k wide follows it while the other side has at least k light;
//    the area outside the symbol counts as light;
//  - N4: 10 for each 5 % step, whole or begun, by which the dark share lies
//    outside 45 % to 55 % (55.1 % and 60 % cost 10, 60.1 % costs 20).
[[nodiscard]] long qr_penalty(std::span<const std::uint8_t> modules, int size) noexcept;

// qr_line_penalty returns the N1 and N3 penalty of one row or column of
// `length` (1 to 177) modules, 1 for dark and 0 for light, read from `first`
// with `stride` between them.
[[nodiscard]] long qr_line_penalty(const std::uint8_t* first, std::size_t stride,
                                   int length) noexcept;

// qr_balance_penalty returns the N4 penalty of `dark` dark modules out of
// `total`.
[[nodiscard]] long qr_balance_penalty(long dark, long total) noexcept;

}  // namespace zenk::qr

#endif  // ZENK_COMMON_QR_QR_MASK_H_
