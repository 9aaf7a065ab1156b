// The associated data that binds each sealed value of a vault file to its
// vault, its Argon2id and TOTP parameters and its purpose.
#ifndef ZENK_VAULT_SRC_VAULT_ASSOCIATED_DATA_H_
#define ZENK_VAULT_SRC_VAULT_ASSOCIATED_DATA_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "vault/src/vault/vault_file.h"

namespace zenk::vault {

// What a sealed value of the vault file holds.
enum class SealedPurpose : std::uint8_t {
  kTotp,      // the TOTP secret ("totp"."secret"), under the TOTP wrap key
  kDek,       // the data key ("dek"), under the key-encryption key
  kRecovery,  // the data key in a recovery entry, under its recovery KEK
};

// The label text of `purpose` inside the associated data: "totp", "dek", "recovery".
[[nodiscard]] std::string_view purpose_label(SealedPurpose purpose) noexcept;

// associated_data returns the ASCII text
//   "zenk-vault " label " v1|" H "|" m_kib "|" t "|" p "|" alg "|" digits "|" period
// with H the vault id as 32 lower-case hex digits, the numbers in decimal and
// alg "Sha1" or "Sha256". Editing any of these in a file therefore stops its
// sealed values from opening.
[[nodiscard]] std::string associated_data(SealedPurpose purpose, const VaultFile& file);

}  // namespace zenk::vault

#endif  // ZENK_VAULT_SRC_VAULT_ASSOCIATED_DATA_H_
