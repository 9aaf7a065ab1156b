// Fresh random secrets for the vault's keys and identifiers.
#ifndef ZENK_VAULT_SRC_VAULT_RANDOM_KEY_H_
#define ZENK_VAULT_SRC_VAULT_RANDOM_KEY_H_

#include <cstddef>
#include <expected>
#include <span>

#include "common/crypto/secret_bytes.h"
#include "vault/src/vault/vault_error.h"

namespace zenk::vault {

// `size` random bytes; a random-source failure is VaultError::crypto().
[[nodiscard]] inline std::expected<crypto::SecretBytes, VaultError> random_secret(
    std::size_t size) {
  crypto::SecretBytes bytes(size);
  if (!crypto::fill_random(bytes.span())) return std::unexpected(VaultError::crypto());
  return bytes;
}

// Fills `out` (an identifier or salt, not a secret) with random bytes.
[[nodiscard]] inline std::expected<void, VaultError> random_fill(std::span<std::uint8_t> out) {
  if (!crypto::fill_random(out)) return std::unexpected(VaultError::crypto());
  return {};
}

}  // namespace zenk::vault

#endif  // ZENK_VAULT_SRC_VAULT_RANDOM_KEY_H_
