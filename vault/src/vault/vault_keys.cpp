/*
 * Derives the vault's keys, each through one HKDF call with its own label. Where a key depends on
 * several secrets, they are first joined into one input. Salt, label and the order of the joined
 * parts all shape the result, so changing any of them leaves existing vault files unopenable.
 */
#include "vault/src/vault/vault_keys.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "common/crypto/hkdf.h"

namespace zenk::vault {
namespace {

std::expected<crypto::SecretBytes, VaultError> derive(crypto::ByteView salt,
                                                      crypto::ByteView ikm,
                                                      std::string_view label) {
  auto key = crypto::hkdf32(salt, ikm, crypto::as_bytes(label));
  if (!key) return std::unexpected(VaultError::crypto());
  return std::move(*key);
}

// The derivation inputs that join several keys live in a SecretBytes, so the
// joined copy is wiped however the derivation ends.
crypto::SecretBytes joined(std::initializer_list<crypto::ByteView> parts) {
  std::size_t size = 0;
  for (crypto::ByteView part : parts) size += part.size();
  crypto::SecretBytes out(size);  // sized once: no reallocation leaves a copy
  std::uint8_t* at = out.data();
  // Parts are laid end to end without separators: 2 bytes and then 3 bytes fill offsets 0-1 and
  // 2-4 of a 5-byte buffer.
  for (crypto::ByteView part : parts) at = std::copy(part.begin(), part.end(), at);
  return out;
}

}  // namespace

std::expected<crypto::SecretBytes, VaultError> totp_wrap_key(const VaultId& vault_id,
                                                             crypto::ByteView device_key) {
  return derive(vault_id, device_key, kTotpWrapLabel);
}

// Takes the same salt and input as totp_wrap_key; the label alone keeps the two keys apart.
std::expected<crypto::SecretBytes, VaultError> state_mac_key(const VaultId& vault_id,
                                                             crypto::ByteView device_key) {
  return derive(vault_id, device_key, kStateMacLabel);
}

std::expected<crypto::SecretBytes, VaultError> key_encryption_key(
    const VaultId& vault_id, crypto::ByteView password_key, crypto::ByteView device_key,
    crypto::ByteView totp_secret) {
  crypto::SecretBytes ikm = joined({password_key, device_key, totp_secret});
  return derive(vault_id, ikm.span(), kKekLabel);
}

// The code's bytes are used as given, so the caller must normalise them identically when sealing
// and opening.
std::expected<crypto::SecretBytes, VaultError> recovery_code_key(
    crypto::ByteView entry_salt, crypto::ByteView normalised_code) {
  return derive(entry_salt, normalised_code, kRecoveryCodeLabel);
}

// Neither the device key nor the TOTP secret goes in, so this key can be derived without them.
std::expected<crypto::SecretBytes, VaultError> recovery_key_encryption_key(
    const VaultId& vault_id, crypto::ByteView password_key, crypto::ByteView code_key) {
  crypto::SecretBytes ikm = joined({password_key, code_key});
  return derive(vault_id, ikm.span(), kRecoveryKekLabel);
}

}  // namespace zenk::vault
