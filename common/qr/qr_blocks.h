// Splitting the data codewords into error-correction blocks and interleaving
// them with their Reed-Solomon codewords in the order they are placed.
#ifndef ZENK_COMMON_QR_QR_BLOCKS_H_
#define ZENK_COMMON_QR_QR_BLOCKS_H_

#include <cstdint>
#include <span>

#include "common/qr/qr_encoder.h"
#include "common/qr/qr_tables.h"

namespace zenk::qr {

// qr_interleave_blocks takes the qr_data_codewords(version, level) data
// codewords of a symbol and returns its qr_raw_codewords(version) codewords:
// the blocks (the shorter ones first, each long block one data codeword
// longer) read column by column, first their data, then their
// error-correction codewords.
[[nodiscard]] QrBytes qr_interleave_blocks(std::span<const std::uint8_t> data, int version,
                                           QrLevel level);

}  // namespace zenk::qr

#endif  // ZENK_COMMON_QR_QR_BLOCKS_H_
