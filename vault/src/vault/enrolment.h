// Making a new vault: the first step builds every key and the pending file,
// the second confirms the first TOTP code and completes the file.
#ifndef ZENK_VAULT_SRC_VAULT_ENROLMENT_H_
#define ZENK_VAULT_SRC_VAULT_ENROLMENT_H_

#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>
#include <vector>

#include "common/device_key/device_key.h"
#include "common/json/value.h"
#include "common/platform/wipe.h"
#include "vault/src/totp/totp_params.h"
#include "vault/src/vault/pending_enrolment.h"
#include "vault/src/vault/unlocked_vault.h"
#include "vault/src/vault/vault_error.h"

namespace zenk::vault {

inline constexpr std::size_t kMinPasswordCharacters = 8;

// A vault waiting for its first code, and the QR code of its URI (empty
// when the URI does not fit a QR code). The URI is pending->uri.
struct EnrolmentOffer {
  std::unique_ptr<PendingEnrolment> pending;
  platform::SecretString qr;
};

// The work of "enroll_begin": checks the password length (in characters)
// and the TOTP parameters, then makes the vault id, salt, password key,
// device key (wrapped by `provider`), TOTP secret and data key and seals the
// secret and the data key into a new file.
[[nodiscard]] std::expected<EnrolmentOffer, VaultError> begin_enrolment(
    std::string_view password, std::string_view account, const totp::TotpParams& params,
    const platform::DeviceKeyProvider& provider);

// What a confirmed enrolment hands back.
struct Confirmation {
  std::vector<platform::SecretString> codes;  // the ten recovery codes, in order
  json::String file;                          // the completed vault file
  UnlockedVault unlocked;
};

// The work of "enroll_confirm" once the pending enrolment is out of its slot:
// `code` must be a current code of the pending TOTP secret. `pending` is not
// changed, so a failed confirmation can put it back as it was.
[[nodiscard]] std::expected<Confirmation, VaultError> confirm_enrolment(
    const PendingEnrolment& pending, std::string_view code, std::uint64_t now);

// Seals the TOTP secret and the data key of `file` for a new device key and
// TOTP secret: "totp"."secret" under the TOTP wrap key, "dek" under the
// key-encryption key. Shared by enrolment and recovery.
[[nodiscard]] std::expected<void, VaultError> seal_vault_secrets(VaultFile& file,
                                                                 crypto::ByteView password_key,
                                                                 crypto::ByteView device_key,
                                                                 crypto::ByteView totp_secret,
                                                                 crypto::ByteView data_key);

// Makes a new device key (wrapped by `provider` with the vault id as entropy,
// into the file's "device") and a new TOTP secret. Shared by enrolment and
// recovery; the provider's failure comes back unchanged as Device.
[[nodiscard]] std::expected<void, VaultError> make_device_and_totp_keys(
    PendingEnrolment& pending, const platform::DeviceKeyProvider& provider);

// The offer for a pending enrolment whose keys and file are ready: builds
// the otpauth URI of its TOTP secret and the QR code of the URI.
[[nodiscard]] EnrolmentOffer make_offer(std::unique_ptr<PendingEnrolment> pending,
                                        std::string_view account);

}  // namespace zenk::vault

#endif  // ZENK_VAULT_SRC_VAULT_ENROLMENT_H_
