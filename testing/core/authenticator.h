// What an authenticator app does with an enrolment's otpauth URI, for tests,
// fuzzers and benchmarks: read the secret and parameters, compute the codes.
// Needs zenk_totp and zenk_codec.
#ifndef ZENK_TESTING_CORE_AUTHENTICATOR_H_
#define ZENK_TESTING_CORE_AUTHENTICATOR_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/codec/base32.h"
#include "vault/src/totp/totp.h"

namespace zenk::testing {

// The secret and parameters of an otpauth URI, as an authenticator app
// reads them.
struct OtpauthSecret {
  std::vector<std::uint8_t> secret;
  totp::TotpParams params;
};

// read_otpauth_uri reads "secret", "algorithm" and "digits" from the query
// of `uri`; nothing when the URI has no query or no valid secret.
inline std::optional<OtpauthSecret> read_otpauth_uri(std::string_view uri) {
  OtpauthSecret out;
  const std::size_t query = uri.find('?');
  if (query == std::string_view::npos) return std::nullopt;
  std::string_view rest = uri.substr(query + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : pair.substr(eq + 1);
    if (key == "secret") {
      out.secret = codec::base32_decode<std::vector<std::uint8_t>>(value).value_or(
          std::vector<std::uint8_t>{});
    } else if (key == "algorithm") {
      out.params.alg = value == "SHA1" ? totp::TotpAlg::kSha1 : totp::TotpAlg::kSha256;
    } else if (key == "digits") {
      out.params.digits = value == "8" ? 8 : 6;
    }
  }
  if (out.secret.empty()) return std::nullopt;
  return out;
}

// otpauth_code returns the code of time step `step` for `otpauth`;
// nothing when the HMAC cannot be computed.
inline std::optional<std::string> otpauth_code(const OtpauthSecret& otpauth, std::uint64_t step) {
  auto code = totp::totp_code(otpauth.secret, step, otpauth.params);
  if (!code) return std::nullopt;
  return std::string(code->data(), code->size());
}

// otpauth_uri_code returns the code of time step `step` for the URI `uri`:
// "" when it holds no secret or no code can be computed.
inline std::string otpauth_uri_code(std::string_view uri, std::uint64_t step) {
  const std::optional<OtpauthSecret> otpauth = read_otpauth_uri(uri);
  if (!otpauth) return {};
  return otpauth_code(*otpauth, step).value_or(std::string());
}

// with_first_digit_changed returns `code` with its first digit moved on by
// one (9 to 0): never the code it came from.
inline std::string with_first_digit_changed(std::string code) {
  if (!code.empty()) code[0] = static_cast<char>('0' + (code[0] - '0' + 1) % 10);
  return code;
}

}  // namespace zenk::testing

#endif  // ZENK_TESTING_CORE_AUTHENTICATOR_H_
