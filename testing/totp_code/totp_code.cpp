// totp-code: prints the TOTP code that an authenticator app shows now, for
// scripts that drive a vault session from the shell.
//
//   totp-code SECRET_BASE32 [STEP_OFFSET] [DIGITS] [ALG]
//
// SECRET_BASE32 is the "secret" of an otpauth URI; STEP_OFFSET (default 0)
// picks the step that many periods from now; DIGITS is 6 (default) or 8; ALG
// is SHA1 or SHA256 (default), as the URI's "algorithm" names it.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "common/codec/base32.h"
#include "common/platform/clock.h"
#include "vault/src/totp/totp.h"

namespace {

constexpr char kUsage[] = "usage: totp-code SECRET_BASE32 [STEP_OFFSET] [DIGITS] [SHA1|SHA256]\n";

template <typename Int>
bool parse_int(std::string_view text, Int& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  auto secret = zenk::codec::base32_decode<std::vector<std::uint8_t>>(argv[1]);
  std::int64_t offset = 0;
  zenk::totp::TotpParams params;
  bool ok = secret.has_value() && !secret->empty();
  if (ok && argc > 2) ok = parse_int(argv[2], offset);
  if (ok && argc > 3) ok = parse_int(argv[3], params.digits) && (params.digits == 6 || params.digits == 8);
  if (ok && argc > 4) {
    const std::string_view alg = argv[4];
    ok = alg == "SHA1" || alg == "SHA256";
    params.alg = alg == "SHA1" ? zenk::totp::TotpAlg::kSha1 : zenk::totp::TotpAlg::kSha256;
  }
  const auto now_step = static_cast<std::int64_t>(zenk::platform::unix_now() / params.period);
  if (!ok || now_step + offset < 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  auto code = zenk::totp::totp_code(*secret, static_cast<std::uint64_t>(now_step + offset), params);
  if (!code) {
    std::fputs("totp-code: the HMAC could not be computed\n", stderr);
    return 1;
  }
  std::fwrite(code->data(), 1, code->size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}
