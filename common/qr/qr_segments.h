// The shortest QR bit stream for a text: segment modes chosen per character
// and the smallest version that holds the result at an error-correction
// level (M for the otpauth URI).
//
// The segmentation depends only on the QR standard's tables, so any encoder
// that takes explicit segments can draw the symbol.
#ifndef ZENK_COMMON_QR_QR_SEGMENTS_H_
#define ZENK_COMMON_QR_QR_SEGMENTS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/qr/qr_tables.h"

namespace zenk::qr {

// The three segment modes we use. Kanji is left out: our texts are URIs.
enum class QrMode : std::uint8_t { kNumeric, kAlphanumeric, kByte };

// One segment: the bytes [begin, end) of the text, in `mode`.
struct QrSegmentSpan {
  QrMode mode;
  std::size_t begin;
  std::size_t end;

  friend bool operator==(const QrSegmentSpan&, const QrSegmentSpan&) = default;
};

// qr_char_count_bits returns the width of the character-count field of
// `mode` in a symbol of `version` (1 to 40).
[[nodiscard]] int qr_char_count_bits(QrMode mode, int version) noexcept;

// qr_mode_allows reports whether `mode` can encode the byte `c` as one
// character (byte mode takes every byte).
[[nodiscard]] bool qr_mode_allows(QrMode mode, unsigned char c) noexcept;

// qr_segment_bits returns the bits of one segment of `chars` characters in
// `mode` at `version`: mode indicator, character count and data.
[[nodiscard]] std::size_t qr_segment_bits(QrMode mode, std::size_t chars, int version) noexcept;

// optimal_segments splits `text` (bytes, UTF-8 or not) into segments whose
// total bit length at `version` is the least possible, and stores that
// length in `out_bits`. Neighbouring segments always differ in mode. An
// empty text gives no segments and 0 bits. Character counts are not limited
// to the count field here: a text that long never fits a symbol anyway.
[[nodiscard]] std::vector<QrSegmentSpan> optimal_segments(std::string_view text, int version,
                                                          std::size_t& out_bits);

// The encoding chosen for a text.
struct QrPlan {
  int version = 0;
  std::size_t bits = 0;
  std::vector<QrSegmentSpan> segments;
};

// plan_qr returns the smallest version that holds `text` at `level` with its
// optimal segmentation for that version, or nullopt when no version does.
[[nodiscard]] std::optional<QrPlan> plan_qr(std::string_view text, QrLevel level = QrLevel::kM);

}  // namespace zenk::qr

#endif  // ZENK_COMMON_QR_QR_SEGMENTS_H_
