// The vault file: the one JSON text that holds everything a vault keeps across
// restarts. The caller stores it; the library only reads and writes the text.
#ifndef ZENK_VAULT_SRC_VAULT_VAULT_FILE_H_
#define ZENK_VAULT_SRC_VAULT_VAULT_FILE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/crypto/argon2id.h"
#include "common/crypto/sealed.h"
#include "common/json/value.h"
#include "vault/src/totp/totp_params.h"
#include "vault/src/vault/vault_error.h"

namespace zenk::vault {

// "format" and "version" hold these constants in every file the reader accepts,
// so VaultFile does not carry them; the writer writes them.
inline constexpr std::string_view kVaultFormat = "zenk-vault";
inline constexpr std::uint32_t kVaultVersion = 1;

inline constexpr std::size_t kVaultIdBytes = 16;
inline constexpr std::size_t kPasswordSaltBytes = 16;

// The lowest Argon2id settings a file may name, and the ones enrolment writes.
inline constexpr crypto::Argon2Params kMinArgon2Params{65536, 3, 1};
inline constexpr crypto::Argon2Params kEnrolmentArgon2Params{131072, 3, 1};

using VaultId = std::array<std::uint8_t, kVaultIdBytes>;

// "device": the device key as the device key provider wrapped it.
struct DeviceWrap {
  std::string kind;               // the provider's name ("dpapi")
  std::vector<std::uint8_t> blob; // the provider's output, opaque here
};

// "totp": the second factor's parameters and its sealed 32-byte secret.
struct TotpWrap {
  totp::TotpParams params;
  crypto::Sealed secret;
};

// One entry of "recovery": the data key sealed under one recovery code.
struct RecoveryWrap {
  std::vector<std::uint8_t> salt;  // 16 bytes in files the library makes
  crypto::Sealed dek;
};

// "state": the attempt counters and their MAC.
struct State {
  std::optional<std::uint64_t> last_step;  // last accepted TOTP step
  std::uint32_t failures = 0;              // failed attempts since the last success
  std::uint64_t locked_until = 0;          // Unix seconds; 0 = not locked
  std::vector<std::uint8_t> mac;           // 32 bytes, or empty while enrolling
};

// VaultFile is one vault file as read or to be written. The lengths of the
// sealed values, of "blob", "mac" and the recovery salts, and the number of
// recovery entries are whatever the text held: the operations that use them
// check them.
struct VaultFile {
  VaultId vault_id{};
  crypto::Argon2Params argon{};
  std::array<std::uint8_t, kPasswordSaltBytes> salt_pw{};
  DeviceWrap device;
  TotpWrap totp;
  crypto::Sealed dek;
  std::vector<RecoveryWrap> recovery;  // empty or ten entries
  State state;
};

// parse_vault_file reads the text of a vault file. Every structured value may
// be an object (members in any order, unknown members skipped, a repeated
// member refused, a missing "last_step" read as null) or an array holding
// exactly the members' values in the file's member order. Integers must be
// plain unsigned decimal numbers within their member's range, Base64 must be
// the strict padded standard form, and the file must name format
// "zenk-vault", version 1, a 16-byte vault id and password salt, Argon2id
// settings of at least kMinArgon2Params, 6 or 8 digits and a period of 30.
// Every failure is VaultError::tampered(), with no detail.
[[nodiscard]] std::expected<VaultFile, VaultError> parse_vault_file(std::string_view text);

// write_vault_file returns the compact text of `file`, members in the file's
// fixed order, "last_step" null when there is none. The text is regenerated
// from `file` alone: nothing skipped by the reader comes back.
[[nodiscard]] json::String write_vault_file(const VaultFile& file);

}  // namespace zenk::vault

#endif  // ZENK_VAULT_SRC_VAULT_VAULT_FILE_H_
