// The keys of a vault and how each is derived from its inputs (HKDF-SHA256
// with the vault's domain labels). All keys are 32 bytes and wipe themselves.
#ifndef ZENK_VAULT_SRC_VAULT_VAULT_KEYS_H_
#define ZENK_VAULT_SRC_VAULT_VAULT_KEYS_H_

#include <cstddef>
#include <expected>
#include <string_view>

#include "common/crypto/byte_view.h"
#include "common/crypto/secret_bytes.h"
#include "vault/src/vault/vault_error.h"
#include "vault/src/vault/vault_file.h"

namespace zenk::vault {

inline constexpr std::size_t kVaultKeyBytes = 32;

// HKDF info labels, one per derived key.
inline constexpr std::string_view kKekLabel = "zenk-vault kek v1";
inline constexpr std::string_view kTotpWrapLabel = "zenk-vault totp-wrap v1";
inline constexpr std::string_view kStateMacLabel = "zenk-vault state-mac v1";
inline constexpr std::string_view kRecoveryCodeLabel = "zenk-vault recovery v1";
inline constexpr std::string_view kRecoveryKekLabel = "zenk-vault recovery-kek v1";

// Every function here fails only when the HMAC back end cannot be used, and
// reports that as VaultError::crypto().

// totp_wrap_key seals and opens the TOTP secret:
// hkdf32(salt = vault id, ikm = device key, info = kTotpWrapLabel).
[[nodiscard]] std::expected<crypto::SecretBytes, VaultError> totp_wrap_key(
    const VaultId& vault_id, crypto::ByteView device_key);

// state_mac_key keys the state MAC:
// hkdf32(salt = vault id, ikm = device key, info = kStateMacLabel).
[[nodiscard]] std::expected<crypto::SecretBytes, VaultError> state_mac_key(
    const VaultId& vault_id, crypto::ByteView device_key);

// key_encryption_key seals and opens the data key ("dek"):
// hkdf32(salt = vault id, ikm = password key ‖ device key ‖ TOTP secret,
// info = kKekLabel). The concatenated input is wiped before returning.
[[nodiscard]] std::expected<crypto::SecretBytes, VaultError> key_encryption_key(
    const VaultId& vault_id, crypto::ByteView password_key, crypto::ByteView device_key,
    crypto::ByteView totp_secret);

// recovery_code_key turns one normalised recovery code into key material:
// hkdf32(salt = the entry's salt, ikm = the code's bytes, info = kRecoveryCodeLabel).
[[nodiscard]] std::expected<crypto::SecretBytes, VaultError> recovery_code_key(
    crypto::ByteView entry_salt, crypto::ByteView normalised_code);

// recovery_key_encryption_key seals and opens the data key of one recovery
// entry: hkdf32(salt = vault id, ikm = password key ‖ recovery code key,
// info = kRecoveryKekLabel). The concatenated input is wiped before returning.
[[nodiscard]] std::expected<crypto::SecretBytes, VaultError> recovery_key_encryption_key(
    const VaultId& vault_id, crypto::ByteView password_key, crypto::ByteView code_key);

}  // namespace zenk::vault

#endif  // ZENK_VAULT_SRC_VAULT_VAULT_KEYS_H_
