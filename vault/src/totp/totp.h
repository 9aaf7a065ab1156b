// TOTP codes (HOTP of RFC 4226 driven by the clock as in RFC 6238) and the
// rule that accepts an entered code: a window of one step either side and a
// replay guard against the last accepted step.
//
// Nothing here keeps state or takes a lock; the caller supplies the time and
// the last accepted step, and stores the returned step.
#ifndef ZENK_VAULT_SRC_TOTP_TOTP_H_
#define ZENK_VAULT_SRC_TOTP_TOTP_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "common/crypto/crypto_error.h"
#include "common/json/value.h"
#include "common/platform/wipe.h"
#include "vault/src/totp/totp_params.h"

namespace zenk::totp {

// The one way a parameter set can break the enrolment rule.
enum class TotpParamsError : std::uint8_t {
  kOutsideRule,  // digits other than 6 or 8, or a period other than 30 s
};

// The fixed display text of `e`: "TOTP must be 6 or 8 digits, 30 s".
[[nodiscard]] std::string_view display_text(TotpParamsError e) noexcept;

// totp_params_from_request reads the enrolment request's "alg" and "digits".
// "alg" equal to the string "SHA1" (exactly) selects SHA-1; any other value,
// or none, SHA-256. "digits" is taken when it is written as a non-negative
// integer (digits only); one above 2^32 - 1 becomes 2^32 - 1, so that the
// rule still refuses it. Any other "digits", or none, gives 6. The period is
// always 30. Never fails; `request` need not be an object.
[[nodiscard]] TotpParams totp_params_from_request(const json::Value& request);

// check_totp_params accepts digits 6 or 8 with a period of 30 s, whatever
// the algorithm.
[[nodiscard]] std::expected<void, TotpParamsError> check_totp_params(
    const TotpParams& params) noexcept;

// hotp_value returns the RFC 4226 code value: HMAC-`alg` keyed with `secret`
// over the 8-byte big-endian `counter`, dynamically truncated to 31 bits,
// modulo 10^digits (digits 0 gives 0; from 10 digits on the 31-bit number is
// returned whole). Fails only when the HMAC backend cannot be used.
[[nodiscard]] std::expected<std::uint32_t, crypto::CryptoError> hotp_value(
    std::span<const std::uint8_t> secret, std::uint64_t counter, TotpAlg alg,
    std::uint32_t digits);

// totp_code_text returns `value` modulo 10^digits in decimal, left-padded
// with zeros to exactly `digits` characters. The time taken depends only on
// `digits`.
[[nodiscard]] platform::SecretString totp_code_text(std::uint32_t value, std::uint32_t digits);

// totp_step returns floor(now / period), the time step counted from the Unix
// epoch, or nullopt for a period of 0.
[[nodiscard]] std::optional<std::uint64_t> totp_step(std::uint64_t now,
                                                     std::uint64_t period) noexcept;

// totp_code returns the code text of time step `step`, as an authenticator
// app shows it.
[[nodiscard]] std::expected<platform::SecretString, crypto::CryptoError> totp_code(
    std::span<const std::uint8_t> secret, std::uint64_t step, const TotpParams& params);

// totp_verify returns the time step that `entered` is the code of, or nullopt.
//
// The entered text is trimmed of surrounding white space (Unicode White_Space,
// so a pasted line break or no-break space goes too) and must then be exactly
// `params.digits` ASCII digits; otherwise nothing is computed. The candidate
// steps are T - 1 (when T >= 1), T and T + 1 for T = floor(now / period).
// Every candidate's code is computed and compared over all its bytes, so the
// work does not depend on which one matches. A matching step counts only when
// it is greater than `last_step` (if given); the earliest such step wins.
//
// A parameter set outside the enrolment rule (see check_totp_params) accepts
// nothing: such a set never comes from enrolment, and refusing it keeps a
// period of 0 or an absurd digit count from doing harm. An HMAC backend
// failure also accepts nothing.
[[nodiscard]] std::optional<std::uint64_t> totp_verify(std::span<const std::uint8_t> secret,
                                                       std::string_view entered,
                                                       std::uint64_t now,
                                                       const TotpParams& params,
                                                       std::optional<std::uint64_t> last_step);

}  // namespace zenk::totp

#endif  // ZENK_VAULT_SRC_TOTP_TOTP_H_
