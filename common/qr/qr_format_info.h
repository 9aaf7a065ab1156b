// The two BCH-protected words of a QR symbol: the format information (level
// and mask) and, from version 7 up, the version information.
#ifndef ZENK_COMMON_QR_QR_FORMAT_INFO_H_
#define ZENK_COMMON_QR_QR_FORMAT_INFO_H_

#include <cstdint>

#include "common/qr/qr_tables.h"

namespace zenk::qr {

inline constexpr int kQrFormatBits = 15;
inline constexpr int kQrVersionBits = 18;

// qr_format_word returns the 15-bit format information of `level` and `mask`
// (0 to 7): 2 level bits and 3 mask bits, 10 BCH(15,5) check bits, masked
// with 101010000010010.
[[nodiscard]] std::uint32_t qr_format_word(QrLevel level, int mask) noexcept;

// qr_version_word returns the 18-bit version information of `version` (7 to
// 40): 6 version bits and 12 BCH(18,6) check bits.
[[nodiscard]] std::uint32_t qr_version_word(int version) noexcept;

}  // namespace zenk::qr

#endif  // ZENK_COMMON_QR_QR_FORMAT_INFO_H_
