// Recovery codes: ten one-per-entry keys to the data key, and the recovery
// that replaces the device key and the TOTP secret of a vault.
#ifndef ZENK_VAULT_SRC_VAULT_RECOVERY_H_
#define ZENK_VAULT_SRC_VAULT_RECOVERY_H_

#include <expected>
#include <string_view>
#include <vector>

#include "common/crypto/byte_view.h"
#include "common/device_key/device_key.h"
#include "common/platform/wipe.h"
#include "vault/src/vault/enrolment.h"
#include "vault/src/vault/vault_error.h"
#include "vault/src/vault/vault_file.h"

namespace zenk::vault {

inline constexpr std::size_t kRecoveryCodeCount = 10;
inline constexpr std::size_t kRecoveryCodeBytes = 16;
inline constexpr std::size_t kRecoverySaltBytes = 16;

struct RecoveryCodes {
  std::vector<platform::SecretString> texts;  // "XXXXX-XXXXX-XXXXX-XXXXX-XXXXX-X"
  std::vector<RecoveryWrap> entries;          // the data key under each code
};

// Ten new codes and their entries for `file` (whose vault id, Argon2id and
// TOTP parameters go into the associated data). Any failure is Crypto and
// leaves nothing behind.
[[nodiscard]] std::expected<RecoveryCodes, VaultError> make_recovery_codes(
    crypto::ByteView password_key, crypto::ByteView data_key, const VaultId& vault_id,
    const VaultFile& file);

// The code as the key derivation sees it: ASCII letters and digits only,
// letters in upper case; everything else dropped.
[[nodiscard]] platform::SecretString normalize_recovery_code(std::string_view code);

// The work of "recover_begin": opens the data key with the password and one
// recovery code (every entry is tried), then makes a new device key and
// TOTP secret and a pending enrolment for them.
[[nodiscard]] std::expected<EnrolmentOffer, VaultError> begin_recovery(
    std::string_view file_text, std::string_view password, std::string_view code,
    std::string_view account, const platform::DeviceKeyProvider& provider);

}  // namespace zenk::vault

#endif  // ZENK_VAULT_SRC_VAULT_RECOVERY_H_
