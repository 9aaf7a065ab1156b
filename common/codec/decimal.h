// Unsigned decimal numbers in text.
#ifndef ZENK_COMMON_CODEC_DECIMAL_H_
#define ZENK_COMMON_CODEC_DECIMAL_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace zenk::codec {

// The value of `digits`: one or more ASCII digits and nothing else (no sign,
// no white space), leading zeros allowed. Nothing when the text is empty,
// holds another character or the value does not fit in 64 bits.
[[nodiscard]] std::optional<std::uint64_t> parse_decimal(std::string_view digits) noexcept;

}  // namespace zenk::codec

#endif  // ZENK_COMMON_CODEC_DECIMAL_H_
