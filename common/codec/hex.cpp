/*
 * Encodes bytes by table lookup, high nibble first: 0xAB becomes "ab".
 */
#include "common/codec/hex.h"

namespace zenk::codec {

std::string hex_encode(std::span<const std::uint8_t> in) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Sized in full here because the loop assigns by index.
  std::string out(in.size() * 2, '\0');
  for (std::size_t i = 0; i < in.size(); ++i) {
    out[2 * i] = kDigits[in[i] >> 4];
    out[2 * i + 1] = kDigits[in[i] & 15];
  }
  return out;
}

}  // namespace zenk::codec
