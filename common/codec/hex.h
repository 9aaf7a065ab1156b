// Lower-case hexadecimal.
#ifndef ZENK_COMMON_CODEC_HEX_H_
#define ZENK_COMMON_CODEC_HEX_H_

#include <cstdint>
#include <span>
#include <string>

namespace zenk::codec {

// hex_encode returns the two lower-case hex digits of each byte of `in`.
std::string hex_encode(std::span<const std::uint8_t> in);

}  // namespace zenk::codec

#endif  // ZENK_COMMON_CODEC_HEX_H_
