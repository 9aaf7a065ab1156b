// Sealed text records: "ZNK3:" blobs that hold a caller's text under the
// unlocked vault's data key, bound to the vault id and a context text.
#ifndef ZENK_VAULT_SRC_VAULT_RECORDS_H_
#define ZENK_VAULT_SRC_VAULT_RECORDS_H_

#include <expected>
#include <string_view>

#include "common/crypto/sealed.h"
#include "common/json/value.h"
#include "vault/src/vault/unlocked_vault.h"
#include "vault/src/vault/vault_error.h"

namespace zenk::vault {

inline constexpr std::string_view kBlobPrefix = "ZNK3:";

// What a blob holds before anything is decrypted.
struct Blob {
  json::String context;
  crypto::Sealed sealed;
};

// Reads a blob text: the exact prefix, URL-safe unpadded Base64, then one
// JSON value that is {"c": text, "s": Sealed} (other members skipped) or
// ["c", Sealed]. Any failure is Tampered. Nothing is authenticated here.
[[nodiscard]] std::expected<Blob, VaultError> read_blob(std::string_view text);

// The blob of `text` under `vault`'s data key with context `context`.
[[nodiscard]] std::expected<json::String, VaultError> seal_record(const UnlockedVault& vault,
                                                                  std::string_view context,
                                                                  std::string_view text);

struct OpenedRecord {
  json::String context;
  json::String text;
};

// Opens a blob sealed under `vault`'s data key. A blob of another vault, an
// altered context or content, or a plaintext that is not UTF-8 is Tampered.
[[nodiscard]] std::expected<OpenedRecord, VaultError> open_record(const UnlockedVault& vault,
                                                                  std::string_view blob);

}  // namespace zenk::vault

#endif  // ZENK_VAULT_SRC_VAULT_RECORDS_H_
