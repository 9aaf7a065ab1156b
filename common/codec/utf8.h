// UTF-8 well-formedness (Unicode table 3-7: no overlong forms, no surrogates,
// nothing above U+10FFFF) and code point counting.
#ifndef ZENK_COMMON_CODEC_UTF8_H_
#define ZENK_COMMON_CODEC_UTF8_H_

#include <cstddef>
#include <string_view>

namespace zenk::codec {

// Length of the well-formed sequence that starts `text` (1 to 4), or 0 when
// it does not start with one (or is empty).
std::size_t utf8_sequence_length(std::string_view text) noexcept;

bool is_valid_utf8(std::string_view text) noexcept;

// The number of code points of well-formed UTF-8 text.
std::size_t utf8_code_points(std::string_view text) noexcept;

}  // namespace zenk::codec

#endif  // ZENK_COMMON_CODEC_UTF8_H_
