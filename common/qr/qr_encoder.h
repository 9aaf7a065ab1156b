// The QR symbol of a text that is already cut into segments: the bit stream,
// error correction, function patterns, placement and mask, down to the module
// matrix. Regular symbols of versions 1 to 40 at all four levels.
#ifndef ZENK_COMMON_QR_QR_ENCODER_H_
#define ZENK_COMMON_QR_QR_ENCODER_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/platform/wipe.h"
#include "common/qr/qr_segments.h"
#include "common/qr/qr_tables.h"

namespace zenk::qr {

// Bytes derived from the encoded text (codewords, modules): wiped on release,
// since the text may hold a secret.
using QrBytes = std::vector<std::uint8_t, platform::ZeroingAllocator<std::uint8_t>>;

inline constexpr int kQrMaskCount = 8;

enum class QrEncodeError : std::uint8_t {
  kBadVersion,  // version outside 1 to 40
  kBadMask,     // fixed mask outside 0 to 7
  kBadSegment,  // span outside the text, a byte its mode cannot hold, or too
                // many characters for the count field
  kTooLong,     // the segments need more bits than the symbol holds
};

// display_text returns the fixed text of `error`.
[[nodiscard]] std::string_view display_text(QrEncodeError error) noexcept;

// A finished symbol: `size` modules per side, row-major, 1 for dark.
struct QrSymbol {
  int version = 0;
  int mask = 0;
  int size = 0;
  QrBytes modules;

  [[nodiscard]] bool dark(int row, int col) const noexcept {
    return modules[static_cast<std::size_t>(row) * static_cast<std::size_t>(size) +
                   static_cast<std::size_t>(col)] != 0;
  }
};

// qr_encode returns the symbol of `segments` (byte ranges of `text`, each in
// its mode, in order) in a symbol of exactly `version` at `level`. With no
// `mask` it tries all eight and keeps the one of least penalty, the lowest
// number on a tie; with one, it uses that. The segments need not cover the
// text. Every buffer that held data from the text is wiped before it is
// released; the symbol's own modules wipe themselves.
[[nodiscard]] std::expected<QrSymbol, QrEncodeError> qr_encode(
    std::string_view text, std::span<const QrSegmentSpan> segments, int version, QrLevel level,
    std::optional<int> mask = std::nullopt);

}  // namespace zenk::qr

#endif  // ZENK_COMMON_QR_QR_ENCODER_H_
