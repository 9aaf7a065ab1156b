// The content of the unlocked slot: which vault is open and its data key.
#ifndef ZENK_VAULT_SRC_VAULT_UNLOCKED_VAULT_H_
#define ZENK_VAULT_SRC_VAULT_UNLOCKED_VAULT_H_

#include <array>
#include <cstdint>

#include "common/crypto/secret_bytes.h"

namespace zenk::vault {

struct UnlockedVault {
  std::array<std::uint8_t, 16> vault_id{};
  crypto::SecretBytes data_key;  // 32 bytes; wiped when the vault is dropped
};

}  // namespace zenk::vault

#endif  // ZENK_VAULT_SRC_VAULT_UNLOCKED_VAULT_H_
