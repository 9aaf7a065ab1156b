#include "common/qr/qr_bit_stream.h"

#include <utility>

#include "common/platform/invariant.h"

namespace zenk::qr {
namespace {

constexpr int kModeIndicatorBits = 4;
constexpr int kTerminatorBits = 4;
constexpr std::uint8_t kPadBytes[2] = {0xEC, 0x11};

std::uint32_t mode_indicator(QrMode mode) {
  switch (mode) {
    case QrMode::kNumeric:
      return 0x1;
    case QrMode::kAlphanumeric:
      return 0x2;
    case QrMode::kByte:
      return 0x4;
  }
  return 0;
}

std::uint32_t digit(char c) { return static_cast<std::uint32_t>(c - '0'); }

// Checks one span against the text, its mode and the count field.
bool segment_fits(std::string_view text, const QrSegmentSpan& span, int version) {
  if (span.begin > span.end || span.end > text.size()) return false;
  const std::size_t chars = span.end - span.begin;
  if (chars >> qr_char_count_bits(span.mode, version) != 0) return false;
  for (std::size_t i = span.begin; i < span.end; ++i) {
    if (!qr_mode_allows(span.mode, static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

void append_data(std::string_view piece, QrMode mode, QrBitWriter& out) {
  switch (mode) {
    case QrMode::kNumeric:
      // Three digits in 10 bits; a last pair in 7, a last digit in 4.
      for (std::size_t i = 0; i < piece.size(); i += 3) {
        const std::size_t n = piece.size() - i < 3 ? piece.size() - i : 3;
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < n; ++k) value = value * 10 + digit(piece[i + k]);
        out.append(value, static_cast<int>(3 * n + 1));
      }
      return;
    case QrMode::kAlphanumeric:
      // Two characters in 11 bits as 45 * first + second; a last one in 6.
      for (std::size_t i = 0; i + 1 < piece.size(); i += 2) {
        out.append(45 * qr_alphanumeric_value(static_cast<unsigned char>(piece[i])) +
                       qr_alphanumeric_value(static_cast<unsigned char>(piece[i + 1])),
                   11);
      }
      if (piece.size() % 2 != 0) {
        out.append(qr_alphanumeric_value(static_cast<unsigned char>(piece.back())), 6);
      }
      return;
    case QrMode::kByte:
      for (const char c : piece) out.append(static_cast<unsigned char>(c), 8);
      return;
  }
}

}  // namespace

void QrBitWriter::append(std::uint32_t value, int count) {
  ZENK_INVARIANT(count >= 0 && count <= 16 && (value >> count) == 0);
  for (int i = count - 1; i >= 0; --i) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if ((value >> i) & 1u)
      bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (0x80u >> (bits_ % 8)));
    ++bits_;
  }
}

QrBytes QrBitWriter::take() noexcept {
  bits_ = 0;
  return std::exchange(bytes_, QrBytes{});
}

std::uint32_t qr_alphanumeric_value(unsigned char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10u;
  switch (c) {
    case ' ':
      return 36;
    case '$':
      return 37;
    case '%':
      return 38;
    case '*':
      return 39;
    case '+':
      return 40;
    case '-':
      return 41;
    case '.':
      return 42;
    case '/':
      return 43;
    case ':':
      return 44;
    default:
      return 0;
  }
}

std::expected<QrBytes, QrEncodeError> qr_data_codewords_of(std::string_view text,
                                                           std::span<const QrSegmentSpan> segments,
                                                           int version, QrLevel level) {
  const auto capacity = static_cast<std::size_t>(qr_data_codewords(version, level));
  std::size_t bits = 0;
  for (const QrSegmentSpan& span : segments) {
    if (!segment_fits(text, span, version)) return std::unexpected(QrEncodeError::kBadSegment);
    bits += qr_segment_bits(span.mode, span.end - span.begin, version);
  }
  if (bits > 8 * capacity) return std::unexpected(QrEncodeError::kTooLong);

  QrBitWriter out(capacity);
  for (const QrSegmentSpan& span : segments) {
    out.append(mode_indicator(span.mode), kModeIndicatorBits);
    out.append(static_cast<std::uint32_t>(span.end - span.begin),
               qr_char_count_bits(span.mode, version));
    append_data(text.substr(span.begin, span.end - span.begin), span.mode, out);
  }
  ZENK_INVARIANT(out.bit_count() == bits);
  // The terminator may be cut short by the end of the symbol.
  const std::size_t room = 8 * capacity - bits;
  out.append(0, static_cast<int>(room < kTerminatorBits ? room : kTerminatorBits));
  if (out.bit_count() % 8 != 0) out.append(0, static_cast<int>(8 - out.bit_count() % 8));
  for (std::size_t i = 0; out.bit_count() < 8 * capacity; ++i) out.append(kPadBytes[i % 2], 8);
  return out.take();
}

}  // namespace zenk::qr
