// TotpParams: the second factor's parameters as stored in the vault file.
#ifndef ZENK_VAULT_SRC_TOTP_TOTP_PARAMS_H_
#define ZENK_VAULT_SRC_TOTP_TOTP_PARAMS_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace zenk::totp {

// The HMAC hash of the code computation.
enum class TotpAlg : std::uint8_t { kSha1, kSha256 };

// TotpParams is written to the vault file as {"alg","digits","period"} in that
// order. Enrolment only creates digits 6 or 8 and period 30; a stored set read
// back from a file may hold anything, and every function here copes with it.
struct TotpParams {
  TotpAlg alg = TotpAlg::kSha256;
  std::uint32_t digits = 6;
  std::uint64_t period = 30;

  friend bool operator==(const TotpParams&, const TotpParams&) = default;
};

inline constexpr std::uint32_t kDefaultDigits = 6;
inline constexpr std::uint64_t kPeriodSeconds = 30;

// totp_alg_file_text returns the vault file's text for `alg`: "Sha1" or "Sha256".
[[nodiscard]] constexpr std::string_view totp_alg_file_text(TotpAlg alg) noexcept {
  switch (alg) {
    case TotpAlg::kSha1:
      return "Sha1";
    case TotpAlg::kSha256:
      return "Sha256";
  }
  return "Sha256";  // unreachable: the switch covers the closed enum
}

// totp_alg_from_file_text reads the vault file's "alg" text. Only the exact
// texts "Sha1" and "Sha256" are accepted; anything else is nullopt.
[[nodiscard]] constexpr std::optional<TotpAlg> totp_alg_from_file_text(
    std::string_view text) noexcept {
  if (text == "Sha1") return TotpAlg::kSha1;
  if (text == "Sha256") return TotpAlg::kSha256;
  return std::nullopt;
}

}  // namespace zenk::totp

#endif  // ZENK_VAULT_SRC_TOTP_TOTP_PARAMS_H_
