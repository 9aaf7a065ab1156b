// UTF-8 well-formedness (Unicode table 3-7: no overlong forms, no surrogates,
// nothing above U+10FFFF), code point counting and prefixes.
#ifndef ZENK_COMMON_CODEC_UTF8_H_
#define ZENK_COMMON_CODEC_UTF8_H_

#include <cstddef>
#include <string_view>

namespace zenk::codec {

// Length of the well-formed sequence that starts `text` (1 to 4), or 0 when
// it does not start with one (or is empty).
std::size_t utf8_sequence_length(std::string_view text) noexcept;

// For a non-empty `text` that does not start with a well-formed sequence:
// the length of its maximal subpart (the longest start of some well-formed
// sequence, at least one byte), the unit that a decoder replaces with one
// U+FFFD. For a well-formed start, that sequence's length.
std::size_t utf8_maximal_subpart(std::string_view text) noexcept;

bool is_valid_utf8(std::string_view text) noexcept;

// The number of code points of well-formed UTF-8 text.
std::size_t utf8_code_points(std::string_view text) noexcept;

// The first `count` code points of well-formed UTF-8 text (all of it when
// shorter), never splitting a character.
std::string_view utf8_prefix(std::string_view text, std::size_t count) noexcept;

}  // namespace zenk::codec

#endif  // ZENK_COMMON_CODEC_UTF8_H_
