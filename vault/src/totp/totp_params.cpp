#include <limits>

#include "vault/src/totp/totp.h"

namespace zenk::totp {

std::string_view display_text(TotpParamsError e) noexcept {
  switch (e) {
    case TotpParamsError::kOutsideRule:
      return "TOTP must be 6 or 8 digits, 30 s";
  }
  return "TOTP must be 6 or 8 digits, 30 s";
}

TotpParams totp_params_from_request(const json::Value& request) {
  TotpParams params;
  params.period = kPeriodSeconds;

  const json::Value* alg = request.find("alg");
  const bool sha1 = alg != nullptr && alg->is_string() && std::string_view(alg->as_string()) == "SHA1";
  params.alg = sha1 ? TotpAlg::kSha1 : TotpAlg::kSha256;

  params.digits = kDefaultDigits;
  if (const json::Value* digits = request.find("digits"); digits != nullptr && digits->is_number()) {
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
    const json::Number& n = digits->as_number();
    // A huge count is still a count the caller asked for: keep it refusable
    // instead of letting it wrap into a valid one or fall back to 6.
    if (n.number_class == json::NumberClass::kUnsigned) {
      params.digits = n.value > kMax ? kMax : static_cast<std::uint32_t>(n.value);
    } else if (n.number_class == json::NumberClass::kTooLarge) {
      params.digits = kMax;
    }
  }
  return params;
}

std::expected<void, TotpParamsError> check_totp_params(const TotpParams& params) noexcept {
  if ((params.digits != 6 && params.digits != 8) || params.period != kPeriodSeconds) {
    return std::unexpected(TotpParamsError::kOutsideRule);
  }
  return {};
}

}  // namespace zenk::totp
