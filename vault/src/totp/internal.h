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

}  // namespace zenk::totp::internal

#endif  // ZENK_VAULT_SRC_TOTP_INTERNAL_H_
