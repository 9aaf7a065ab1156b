/*
 * Builds the otpauth text in one self-wiping buffer, in the order of the finished URI. Issuer and
 * account pass through percent_encode, the secret is written as Base32 straight into the buffer,
 * and the parameters are appended as given, without a range check here.
 */
#include "vault/src/totp/otpauth_uri.h"

#include <charconv>

#include "common/codec/base32.h"

namespace zenk::totp {
namespace {

bool is_unreserved(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

void append_decimal(std::uint64_t n, platform::SecretString& out) {
  char digits[20];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  (void)ec;  // 20 characters hold every 64-bit number
  out.append(digits, end);
}

std::string_view uri_algorithm(TotpAlg alg) noexcept {
  switch (alg) {
    case TotpAlg::kSha1:
      return "SHA1";
    case TotpAlg::kSha256:
      return "SHA256";
  }
  // Reached just for a value outside the enumerators.
  return "SHA256";
}

}  // namespace

void percent_encode(std::string_view text, platform::SecretString& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    // A plain char may be signed, and 0xC3 would then shift to a negative index. As unsigned it
    // gives kHex[12] and kHex[3], so "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
}

platform::SecretString otpauth_uri(std::span<const std::uint8_t> secret,
                                   std::string_view account, const TotpParams& params) {
  // Replaced before the reservation, so that account.size() below counts the default name too.
  if (account.empty()) account = kDefaultAccount;

  platform::SecretString uri;
  // Reserve the whole text up front: a reallocation would leave a copy of the
  // secret in a released block (the allocator wipes it, but one buffer is
  // simpler to reason about).
  uri.reserve(128 + 3 * account.size() + codec::base32_encoded_size(secret.size()));
  uri.append("otpauth://totp/");
  percent_encode(kIssuer, uri);
  uri.push_back(':');
  percent_encode(account, uri);
  uri.append("?secret=");
  const std::size_t secret_at = uri.size();
  // The gap is sized first and filled in place, so no separate Base32 copy of the secret is made;
  // 32 bytes take 52 characters.
  uri.resize(secret_at + codec::base32_encoded_size(secret.size()));
  codec::base32_encode_to(secret, uri.data() + secret_at);
  uri.append("&issuer=");
  percent_encode(kIssuer, uri);
  uri.append("&algorithm=");
  uri.append(uri_algorithm(params.alg));
  uri.append("&digits=");
  append_decimal(params.digits, uri);
  uri.append("&period=");
  append_decimal(params.period, uri);
  return uri;
}

}  // namespace zenk::totp
