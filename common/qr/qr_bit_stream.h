// The data codewords of a QR symbol: each segment as mode indicator, character
// count and data bits, then the terminator and the pad codewords.
#ifndef ZENK_COMMON_QR_QR_BIT_STREAM_H_
#define ZENK_COMMON_QR_QR_BIT_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "common/qr/qr_encoder.h"
#include "common/qr/qr_segments.h"
#include "common/qr/qr_tables.h"

namespace zenk::qr {

// Appends bit fields, most significant bit first, to a self-wiping buffer of
// whole bytes; the bits past bit_count() in the last byte are zero.
class QrBitWriter {
 public:
  // Reserves room for `bytes` bytes, so that writing that many never moves
  // the buffer.
  explicit QrBitWriter(std::size_t bytes) { bytes_.reserve(bytes); }

  // append writes the low `count` bits (0 to 16) of `value`.
  void append(std::uint32_t value, int count);

  [[nodiscard]] std::size_t bit_count() const noexcept { return bits_; }

  // take returns the bytes written; the writer is empty afterwards.
  [[nodiscard]] QrBytes take() noexcept;

 private:
  QrBytes bytes_;
  std::size_t bits_ = 0;
};

// qr_alphanumeric_value returns the value (0 to 44) of a character that the
// alphanumeric mode holds.
[[nodiscard]] std::uint32_t qr_alphanumeric_value(unsigned char c) noexcept;

// qr_data_codewords_of returns exactly qr_data_codewords(version, level)
// bytes: the segments of `text`, the terminator, zero bits to the next byte
// and the alternating pad bytes 0xEC, 0x11. Fails with kBadSegment or
// kTooLong (see QrEncodeError); `version` must be 1 to 40.
[[nodiscard]] std::expected<QrBytes, QrEncodeError> qr_data_codewords_of(
    std::string_view text, std::span<const QrSegmentSpan> segments, int version, QrLevel level);

}  // namespace zenk::qr

#endif  // ZENK_COMMON_QR_QR_BIT_STREAM_H_
