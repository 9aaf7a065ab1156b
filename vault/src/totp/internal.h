// Pieces shared by the TOTP code and verification files.
#ifndef ZENK_VAULT_SRC_TOTP_INTERNAL_H_
#define ZENK_VAULT_SRC_TOTP_INTERNAL_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace zenk::totp::internal {

// write_code_text fills `out` with `value` modulo 10^out.size() in decimal,
// left-padded with zeros; one division per character whatever the value.
void write_code_text(std::uint32_t value, std::span<char> out) noexcept;

// trim_white_space returns `text` without the Unicode White_Space characters
// (UTF-8 encoded) at its start and end. Bytes that are not such a character
// stop the trimming; none of them is an ASCII digit, so a trimmed code can
// only lose white space.
[[nodiscard]] std::string_view trim_white_space(std::string_view text) noexcept;

}  // namespace zenk::totp::internal

#endif  // ZENK_VAULT_SRC_TOTP_INTERNAL_H_
