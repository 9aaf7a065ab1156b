#include <array>

#include "common/codec/white_space.h"
#include "common/crypto/byte_view.h"
#include "common/crypto/secret_bytes.h"
#include "vault/src/totp/internal.h"
#include "vault/src/totp/totp.h"

namespace zenk::totp {
namespace {

// The largest digit count the rule allows; verification refuses the rest.
constexpr std::size_t kMaxDigits = 8;

bool is_digits(std::string_view text) noexcept {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<std::uint64_t> totp_verify(std::span<const std::uint8_t> secret,
                                         std::string_view entered, std::uint64_t now,
                                         const TotpParams& params,
                                         std::optional<std::uint64_t> last_step) {
  if (!check_totp_params(params)) return std::nullopt;
  const std::string_view code = codec::trim_white_space(entered);
  // The shape of the entry says nothing about the secret, so refusing it
  // early (without any HMAC) leaks nothing.
  if (code.size() != params.digits || !is_digits(code)) return std::nullopt;

  const std::uint64_t t = now / params.period;
  std::array<std::uint64_t, 3> steps{};
  std::size_t count = 0;
  if (t >= 1) steps[count++] = t - 1;
  steps[count++] = t;
  steps[count++] = t + 1;  // now / 30 + 1 cannot overflow

  // Every candidate is computed and compared in full; the choice of the kept
  // step is made with masks so that no branch depends on a match.
  std::uint64_t kept = 0;
  std::uint64_t have = 0;
  bool failed = false;
  std::array<char, kMaxDigits> candidate{};
  const std::span<char> text(candidate.data(), code.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::expected<std::uint32_t, crypto::CryptoError> value =
        hotp_value(secret, steps[i], params.alg, params.digits);
    if (!value) {
      failed = true;
      continue;
    }
    internal::write_code_text(*value, text);
    const std::uint64_t match = crypto::constant_time_equal(
        crypto::as_bytes(std::string_view(text.data(), text.size())), crypto::as_bytes(code));
    const std::uint64_t fresh = last_step ? std::uint64_t{steps[i] > *last_step} : 1;
    const std::uint64_t take = match & fresh & (have ^ 1);
    const std::uint64_t mask = 0 - take;
    kept = (kept & ~mask) | (steps[i] & mask);
    have |= take;
  }
  platform::secure_zero(candidate.data(), candidate.size());
  if (failed || have == 0) return std::nullopt;
  return kept;
}

}  // namespace zenk::totp
