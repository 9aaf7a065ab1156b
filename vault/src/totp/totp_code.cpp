#include <array>

#include "common/crypto/hmac.h"
#include "vault/src/totp/internal.h"
#include "vault/src/totp/totp.h"

namespace zenk::totp {
namespace {

// 10^0 .. 10^10. A 31-bit number is below 10^10, so larger digit counts
// leave it whole.
constexpr std::array<std::uint64_t, 11> kPowersOfTen = {
    1,          10,          100,          1000,          10000,          100000,
    1000000,    10000000,    100000000,    1000000000,    10000000000};

crypto::HmacHash hmac_hash(TotpAlg alg) noexcept {
  switch (alg) {
    case TotpAlg::kSha1:
      return crypto::HmacHash::kSha1;
    case TotpAlg::kSha256:
      return crypto::HmacHash::kSha256;
  }
  return crypto::HmacHash::kSha256;
}

}  // namespace

std::expected<std::uint32_t, crypto::CryptoError> hotp_value(std::span<const std::uint8_t> secret,
                                                            std::uint64_t counter, TotpAlg alg,
                                                            std::uint32_t digits) {
  std::array<std::uint8_t, 8> message{};
  for (std::size_t i = 0; i < message.size(); ++i) {
    message[i] = static_cast<std::uint8_t>(counter >> (56 - 8 * i));
  }
  std::expected<crypto::SecretBytes, crypto::CryptoError> mac =
      crypto::hmac(hmac_hash(alg), secret, {crypto::ByteView(message)});
  if (!mac) return std::unexpected(mac.error());

  // Dynamic truncation: the last byte's low nibble picks four bytes, read
  // big-endian with the top bit cleared. Offset + 3 <= 18 stays inside
  // both the 20-byte and the 32-byte result.
  const std::span<const std::uint8_t> h = mac->span();
  const std::size_t offset = h[h.size() - 1] & 0x0F;
  const std::uint64_t truncated = (std::uint64_t{h[offset] & 0x7Fu} << 24) |
                                  (std::uint64_t{h[offset + 1]} << 16) |
                                  (std::uint64_t{h[offset + 2]} << 8) | std::uint64_t{h[offset + 3]};
  const std::size_t power = digits < kPowersOfTen.size() ? digits : kPowersOfTen.size() - 1;
  return static_cast<std::uint32_t>(truncated % kPowersOfTen[power]);
}

void internal::write_code_text(std::uint32_t value, std::span<char> out) noexcept {
  for (std::size_t i = out.size(); i-- > 0;) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

platform::SecretString totp_code_text(std::uint32_t value, std::uint32_t digits) {
  platform::SecretString text(digits, '0');
  internal::write_code_text(value, text);
  return text;
}

std::optional<std::uint64_t> totp_step(std::uint64_t now, std::uint64_t period) noexcept {
  if (period == 0) return std::nullopt;
  return now / period;
}

std::expected<platform::SecretString, crypto::CryptoError> totp_code(
    std::span<const std::uint8_t> secret, std::uint64_t step, const TotpParams& params) {
  std::expected<std::uint32_t, crypto::CryptoError> value =
      hotp_value(secret, step, params.alg, params.digits);
  if (!value) return std::unexpected(value.error());
  // Built in place: moving a short string would leave the digits behind in
  // the moved-from object's inline buffer.
  std::expected<platform::SecretString, crypto::CryptoError> text(std::in_place, params.digits,
                                                                   '0');
  internal::write_code_text(*value, *text);
  return text;
}

}  // namespace zenk::totp
