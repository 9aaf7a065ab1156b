#include "common/qr/qr_format_info.h"

namespace zenk::qr {
namespace {

constexpr std::uint32_t kFormatGenerator = 0x537;  // x^10 + x^8 + x^5 + x^4 + x^2 + x + 1
constexpr std::uint32_t kFormatMask = 0x5412;      // keeps the word from being all zeros
constexpr std::uint32_t kVersionGenerator =
    0x1F25;  // x^12 + x^11 + x^10 + x^9 + x^8 + x^5 + x^2 + 1

// The remainder of data(x) * x^check_bits divided by `generator`, a
// polynomial of degree check_bits over GF(2).
constexpr std::uint32_t bch_check(std::uint32_t data, int check_bits, std::uint32_t generator) {
  std::uint32_t rem = data << check_bits;
  for (int i = 31; i >= check_bits; --i) {
    if ((rem >> i) & 1u) rem ^= generator << (i - check_bits);
  }
  return rem;
}

// The level's two bits in the format word, which do not follow the levels'
// order.
constexpr std::uint32_t level_bits(QrLevel level) {
  switch (level) {
    case QrLevel::kL:
      return 1;
    case QrLevel::kM:
      return 0;
    case QrLevel::kQ:
      return 3;
    case QrLevel::kH:
      return 2;
  }
  return 0;
}

}  // namespace

std::uint32_t qr_format_word(QrLevel level, int mask) noexcept {
  const std::uint32_t data = level_bits(level) << 3 | static_cast<std::uint32_t>(mask & 7);
  return (data << 10 | bch_check(data, 10, kFormatGenerator)) ^ kFormatMask;
}

std::uint32_t qr_version_word(int version) noexcept {
  const auto data = static_cast<std::uint32_t>(version & 0x3F);
  return data << 12 | bch_check(data, 12, kVersionGenerator);
}

}  // namespace zenk::qr
