// The fixed inputs of the golden files in 1.1.18/, and the walk through a
// vault file's keys that both their generator and their test use. The files
// were made once by release 1.1.18 with make_golden_files; the test reads
// them with the code of today and must get the same keys and contents, so a
// consistent change to a derivation or a format (which every round-trip test
// misses) fails here. The files never change: a new format adds a folder.
#ifndef ZENK_VAULT_TESTS_GOLDEN_GOLDEN_INPUTS_H_
#define ZENK_VAULT_TESTS_GOLDEN_GOLDEN_INPUTS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/codec/hex.h"
#include "common/crypto/argon2id.h"
#include "common/crypto/sealed.h"
#include "common/device_key/device_key.h"
#include "vault/src/update/update_state.h"
#include "vault/src/vault/associated_data.h"
#include "vault/src/vault/recovery.h"
#include "vault/src/vault/state_mac.h"
#include "vault/src/vault/vault_file.h"
#include "vault/src/vault/vault_keys.h"

namespace zenk::golden {

inline constexpr std::string_view kPassword = "golden files of 1.1.18, not a real password";
inline constexpr std::string_view kAccount = "golden@zenk.test";
// Which recovery code the key walk follows (any entry would do).
inline constexpr std::size_t kCodeIndex = 4;
// Enrolment time, at the start of a TOTP step; the test unlocks later.
inline constexpr std::uint64_t kEnrolTime = 1'798'761'600;  // 2027-01-01 00:00:00 UTC
inline constexpr std::uint64_t kUnlockTime = kEnrolTime + 3 * 30;
inline constexpr std::string_view kRecordContext = "login:golden.test";
inline constexpr std::string_view kRecordText = "s3cret \xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac";

// The POSIX device-key blob: a fixed master key and machine id seal a fixed
// device key for a fixed entropy.
inline std::vector<std::uint8_t> counting_bytes(std::uint8_t first, std::size_t count) {
  std::vector<std::uint8_t> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(first + i);
  return out;
}
inline std::vector<std::uint8_t> posix_master_key() { return counting_bytes(0xa0, 32); }
inline std::vector<std::uint8_t> posix_device_key() { return counting_bytes(0x40, 32); }
inline std::vector<std::uint8_t> posix_entropy() { return counting_bytes(0x10, 16); }
inline constexpr std::string_view kPosixMachineId = "0123456789abcdef0123456789abcdef";

// The sealed update state holds every member with a value.
inline update::State golden_update_state() {
  update::State s;
  s.created = 1'798'000'000;
  s.last_ok = 1'798'800'000;
  s.last_issued = 1'798'790'000;
  s.max_now = 1'798'848'000;
  s.main = update::MainKey{3, counting_bytes(0x61, 32)};
  s.stop = update::Stop{"stop-7", "Updates are paused."};
  s.blocked = true;
  s.block_message = "This version is blocked.";
  s.min_version = "1.1.10";
  s.min_since = 1'798'500'000;
  s.latest = update::Release{"1.1.19", "https://download.zenk.test/zenk-1.1.19.exe",
                             std::string(64, 'c'), 123'456'789};
  s.latest_envelope = "zenk-signed-1 golden envelope text";
  s.install_failed_at = 1'798'700'000;
  s.install_error = "installer exited with code 2";
  return s;
}

using NamedKeys = std::vector<std::pair<std::string, std::string>>;

// vault_keys derives, from a vault file's text, the password and one of its
// recovery codes (the entry at `code_index`), every key of the vault in
// order, as lower-case hex; a step that fails gives "failed" and ends the
// walk.
inline NamedKeys vault_keys(std::string_view file_text, std::string_view password,
                            std::string_view code, std::size_t code_index,
                            const platform::DeviceKeyProvider& provider) {
  NamedKeys keys;
  auto add = [&keys](std::string name, const auto& result) {
    keys.emplace_back(std::move(name), result ? codec::hex_encode(result->span()) : "failed");
    return result.has_value();
  };
  auto file = vault::parse_vault_file(file_text);
  if (!file) return {{"file", "failed"}};
  const auto ad = [&](vault::SealedPurpose purpose) {
    return vault::associated_data(purpose, *file);
  };
  const auto password_key =
      crypto::password_key(crypto::as_bytes(password), file->salt_pw, file->argon);
  if (!add("password_key", password_key)) return keys;
  const auto device_key = provider.unwrap(file->device.blob, file->vault_id);
  if (!add("device_key", device_key)) return keys;
  const auto totp_wrap = vault::totp_wrap_key(file->vault_id, device_key->span());
  if (!add("totp_wrap_key", totp_wrap)) return keys;
  const auto totp_secret = crypto::open_key(totp_wrap->span(), file->totp.secret,
                                            crypto::as_bytes(ad(vault::SealedPurpose::kTotp)));
  if (!add("totp_secret", totp_secret)) return keys;
  const auto mac_key = vault::state_mac_key(file->vault_id, device_key->span());
  if (!add("state_mac_key", mac_key)) return keys;
  const auto mac = vault::state_mac(mac_key->span(), file->vault_id, file->state);
  keys.emplace_back("state_mac", mac ? codec::hex_encode(*mac) : "failed");
  const auto kek = vault::key_encryption_key(file->vault_id, password_key->span(),
                                             device_key->span(), totp_secret->span());
  if (!add("kek", kek)) return keys;
  if (!add("data_key", crypto::open_key(kek->span(), file->dek,
                                        crypto::as_bytes(ad(vault::SealedPurpose::kDek))))) {
    return keys;
  }
  if (code_index >= file->recovery.size()) return keys;
  const vault::RecoveryWrap& entry = file->recovery[code_index];
  const platform::SecretString normalised = vault::normalize_recovery_code(code);
  const auto code_key = vault::recovery_code_key(entry.salt, crypto::as_bytes(normalised));
  if (!add("recovery_code_key", code_key)) return keys;
  const auto recovery_kek =
      vault::recovery_key_encryption_key(file->vault_id, password_key->span(), code_key->span());
  if (!add("recovery_kek", recovery_kek)) return keys;
  add("recovery_data_key",
      crypto::open_key(recovery_kek->span(), entry.dek,
                       crypto::as_bytes(ad(vault::SealedPurpose::kRecovery))));
  return keys;
}

}  // namespace zenk::golden

#endif  // ZENK_VAULT_TESTS_GOLDEN_GOLDEN_INPUTS_H_
