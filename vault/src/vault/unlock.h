// One unlock or re-authentication attempt against a vault file.
#ifndef ZENK_VAULT_SRC_VAULT_UNLOCK_H_
#define ZENK_VAULT_SRC_VAULT_UNLOCK_H_

#include <cstdint>
#include <expected>
#include <string_view>

#include "common/device_key/device_key.h"
#include "vault/src/vault/unlocked_vault.h"
#include "vault/src/vault/vault_error.h"
#include "vault/src/vault/vault_file.h"

namespace zenk::vault {

// Checks `password` and `code` at time `now` and updates the attempt state
// of `file` in place: a success resets the counters and remembers the TOTP
// step, a wrong password or code counts a failure (and may lock). Attempts
// stopped before the evaluation (device key, state MAC, lockout, Argon2id,
// TOTP secret) leave the state as it was. Once the evaluation starts, both
// the code check and the data-key opening always run, so the reply and its
// timing do not tell which of the two was wrong.
[[nodiscard]] std::expected<UnlockedVault, VaultError> unlock_attempt(
    VaultFile& file, std::string_view password, std::string_view code, std::uint64_t now,
    const platform::DeviceKeyProvider& provider);

}  // namespace zenk::vault

#endif  // ZENK_VAULT_SRC_VAULT_UNLOCK_H_
