/*
 * Cuts the data into consecutive blocks, computes the check codewords of each into one flat
 * buffer, then reads data and check codewords column by column into the output.
 */
#include "common/qr/qr_blocks.h"

#include <cstddef>

#include "common/platform/invariant.h"
#include "common/qr/reed_solomon.h"

namespace zenk::qr {

QrBytes qr_interleave_blocks(std::span<const std::uint8_t> data, int version, QrLevel level) {
  const auto blocks = static_cast<std::size_t>(qr_block_count(version, level));
  const auto ecc = static_cast<std::size_t>(qr_ecc_codewords_per_block(version, level));
  const auto raw = static_cast<std::size_t>(qr_raw_codewords(version));
  ZENK_INVARIANT(data.size() == raw - blocks * ecc);

  // The raw codewords do not always divide evenly: the last `long_blocks`
  // blocks carry one data codeword more than the others.
  const std::size_t long_blocks = raw % blocks;
  // With raw = 134, blocks = 4 and ecc = 18, long_blocks is 134 % 4 = 2 and short_data is 33 - 18
  // = 15, so the blocks take 15, 15, 16 and 16 data codewords, 62 in all.
  const std::size_t short_data = raw / blocks - ecc;
  const auto data_length = [&](std::size_t b) {
    return short_data + (b >= blocks - long_blocks ? 1 : 0);
  };

  const RsGenerator generator = rs_generator(static_cast<int>(ecc));
  QrBytes ecc_codewords(blocks * ecc);
  std::size_t offset = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    rs_remainder(data.subspan(offset, data_length(b)), generator,
                 std::span<std::uint8_t>(ecc_codewords).subspan(b * ecc, ecc));
    offset += data_length(b);
  }

  QrBytes out;
  out.reserve(raw);
  // The inclusive bound adds one pass for the extra codeword of the long blocks; the length test
  // skips the short ones there.
  for (std::size_t i = 0; i <= short_data; ++i) {
    offset = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
      if (i < data_length(b)) out.push_back(data[offset + i]);
      offset += data_length(b);
    }
  }
  for (std::size_t i = 0; i < ecc; ++i) {
    for (std::size_t b = 0; b < blocks; ++b) out.push_back(ecc_codewords[b * ecc + i]);
  }
  ZENK_INVARIANT(out.size() == raw);
  return out;
}

}  // namespace zenk::qr
