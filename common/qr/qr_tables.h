// The QR standard's per-version tables: symbol size, error-correction blocks,
// data capacity and alignment pattern centres (ISO/IEC 18004, regular symbols).
#ifndef ZENK_COMMON_QR_QR_TABLES_H_
#define ZENK_COMMON_QR_QR_TABLES_H_

#include <cstdint>
#include <span>

namespace zenk::qr {

inline constexpr int kQrMinVersion = 1;
inline constexpr int kQrMaxVersion = 40;
// The longest error-correction block of any symbol (bytes).
inline constexpr int kQrMaxEccPerBlock = 30;

// The four error-correction levels, from the least redundancy to the most.
enum class QrLevel : std::uint8_t { kL, kM, kQ, kH };

// qr_symbol_size returns the modules per side of a symbol of `version` (1 to
// 40): 21 for version 1, 4 more per version.
[[nodiscard]] constexpr int qr_symbol_size(int version) noexcept { return 17 + 4 * version; }

// qr_raw_codewords returns the 8-bit codewords (data and error correction) that
// a symbol of `version` holds, remainder bits left out.
[[nodiscard]] int qr_raw_codewords(int version) noexcept;

// qr_ecc_codewords_per_block returns the error-correction codewords of each
// block of a symbol of `version` at `level`.
[[nodiscard]] int qr_ecc_codewords_per_block(int version, QrLevel level) noexcept;

// qr_block_count returns the number of error-correction blocks of a symbol of
// `version` at `level`.
[[nodiscard]] int qr_block_count(int version, QrLevel level) noexcept;

// qr_data_codewords returns the data codewords that a symbol of `version`
// holds at `level`; versions outside 1 to 40 give 0.
[[nodiscard]] int qr_data_codewords(int version, QrLevel level) noexcept;

// qr_alignment_centres returns the row (and column) coordinates of the
// alignment pattern centres of `version`, ascending; empty for version 1.
// Every pairing of two of them is a centre unless it falls on a finder.
[[nodiscard]] std::span<const std::uint8_t> qr_alignment_centres(int version) noexcept;

}  // namespace zenk::qr

#endif  // ZENK_COMMON_QR_QR_TABLES_H_
