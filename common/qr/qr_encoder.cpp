/*
 * Turns segmented text into a finished module matrix. The version and mask are checked first, then
 * the data codewords are built, interleaved and placed around the function patterns, which must
 * already be marked so that placement skips them. One grid serves every mask trial and ends up
 * moved into the symbol.
 */
#include "common/qr/qr_encoder.h"

#include <utility>

#include "common/qr/qr_bit_stream.h"
#include "common/qr/qr_blocks.h"
#include "common/qr/qr_mask.h"
#include "common/qr/qr_matrix.h"

namespace zenk::qr {

std::string_view display_text(QrEncodeError error) noexcept {
  switch (error) {
    case QrEncodeError::kBadVersion:
      return "QR version out of range";
    case QrEncodeError::kBadMask:
      return "QR mask out of range";
    case QrEncodeError::kBadSegment:
      return "QR segment does not fit its mode";
    case QrEncodeError::kTooLong:
      return "text too long for the QR version";
  }
  return "QR error";
}

std::expected<QrSymbol, QrEncodeError> qr_encode(std::string_view text,
                                                 std::span<const QrSegmentSpan> segments,
                                                 int version, QrLevel level,
                                                 std::optional<int> mask) {
  if (version < kQrMinVersion || version > kQrMaxVersion) {
    return std::unexpected(QrEncodeError::kBadVersion);
  }
  // Unchecked, a mask of 8 would flip nothing in qr_apply_mask, while qr_format_word keeps the low
  // three bits and would announce mask 0.
  if (mask && (*mask < 0 || *mask >= kQrMaskCount)) return std::unexpected(QrEncodeError::kBadMask);

  std::expected<QrBytes, QrEncodeError> data = qr_data_codewords_of(text, segments, version, level);
  if (!data) return std::unexpected(data.error());
  QrGrid grid = qr_function_grid(version);
  qr_place_codewords(grid, qr_interleave_blocks(*data, version, level));

  int chosen = mask.value_or(0);
  if (!mask) {
    // Each candidate is drawn in place and undone again, since a mask is its
    // own inverse; the first of the lowest penalty wins.
    long best = 0;
    for (int m = 0; m < kQrMaskCount; ++m) {
      qr_apply_mask(grid, m);
      // The penalty covers the format modules too, so each candidate needs its own format bits
      // before scoring.
      qr_draw_format(grid, level, m);
      const long penalty = qr_penalty(grid.modules, grid.size);
      if (m == 0 || penalty < best) {
        best = penalty;
        chosen = m;
      }
      qr_apply_mask(grid, m);
    }
  }
  qr_apply_mask(grid, chosen);
  // Undoing a mask leaves the format bits of the last trial, mask 7, in the grid; this overwrites
  // them.
  qr_draw_format(grid, level, chosen);

  QrSymbol symbol;
  symbol.version = version;
  symbol.mask = chosen;
  symbol.size = grid.size;
  symbol.modules = std::move(grid.modules);
  return symbol;
}

}  // namespace zenk::qr
