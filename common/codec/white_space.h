// Trimming the white space around texts that people type or paste: codes,
// versions, keys.
#ifndef ZENK_COMMON_CODEC_WHITE_SPACE_H_
#define ZENK_COMMON_CODEC_WHITE_SPACE_H_

#include <string_view>

namespace zenk::codec {

// trim_white_space returns `text` without the characters of Unicode's
// White_Space property (ASCII tab, line feed, vertical tab, form feed,
// carriage return and space, plus U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000 in UTF-8) at either end. Bytes
// that are not such a character's UTF-8 form are kept, valid UTF-8 or not.
std::string_view trim_white_space(std::string_view text) noexcept;

}  // namespace zenk::codec

#endif  // ZENK_COMMON_CODEC_WHITE_SPACE_H_
