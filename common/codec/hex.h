// Lower-case hexadecimal.
#ifndef ZENK_COMMON_CODEC_HEX_H_
#define ZENK_COMMON_CODEC_HEX_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zenk::codec {

std::string hex_encode(std::span<const std::uint8_t> in);

// Decodes lower-case hex of even length; anything else gives nothing.
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);

// The same for texts where the letter case carries no meaning (digests that a
// person may have typed or a tool printed in upper case).
std::optional<std::vector<std::uint8_t>> hex_decode_any_case(std::string_view text);

}  // namespace zenk::codec

#endif  // ZENK_COMMON_CODEC_HEX_H_
