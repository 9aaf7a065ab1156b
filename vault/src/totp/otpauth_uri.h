// The otpauth Key URI that hands a new TOTP secret to an authenticator app.
#ifndef ZENK_VAULT_SRC_TOTP_OTPAUTH_URI_H_
#define ZENK_VAULT_SRC_TOTP_OTPAUTH_URI_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "common/platform/wipe.h"
#include "vault/src/totp/totp_params.h"

namespace zenk::totp {

// The issuer named in every URI, and the account used when none is given.
inline constexpr std::string_view kIssuer = "Zenk";
inline constexpr std::string_view kDefaultAccount = "Zenk";

// percent_encode appends `text` to `out` with every byte outside "A"-"Z",
// "a"-"z", "0"-"9", "-", ".", "_" and "~" written as "%" and two upper-case hex
// digits (so each byte of a multi-byte UTF-8 character is encoded on its own).
void percent_encode(std::string_view text, platform::SecretString& out);

// otpauth_uri returns
//   otpauth://totp/ISSUER:ACCOUNT?secret=BASE32&issuer=ISSUER&algorithm=ALG
//   &digits=D&period=P
// (one line), with the issuer and account percent-encoded, the secret in
// upper-case unpadded Base32 and ALG "SHA1" or "SHA256". An empty `account`
// stands for kDefaultAccount. The text holds the secret: the caller keeps it
// in the returned self-wiping string and wipes it when done.
[[nodiscard]] platform::SecretString otpauth_uri(std::span<const std::uint8_t> secret,
                                                 std::string_view account,
                                                 const TotpParams& params);

}  // namespace zenk::totp

#endif  // ZENK_VAULT_SRC_TOTP_OTPAUTH_URI_H_
