// Trimming the surrounding white space of texts read from signed payloads,
// the owner key file and version strings.
#ifndef ZENK_VAULT_SRC_UPDATE_TRIM_H_
#define ZENK_VAULT_SRC_UPDATE_TRIM_H_

#include <string_view>

namespace zenk::update {

// trim_whitespace returns `text` without the characters of Unicode's
// White_Space property (ASCII tab, line feed, vertical tab, form feed,
// carriage return and space, plus U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000 in UTF-8) at either end. Bytes
// that are not such a character's UTF-8 form are kept, valid UTF-8 or not.
std::string_view trim_whitespace(std::string_view text) noexcept;

}  // namespace zenk::update

#endif  // ZENK_VAULT_SRC_UPDATE_TRIM_H_
