/*
 * Runs one unlock attempt as a chain of keys. The device key yields the MAC key that checks the
 * attempt state, then the wrap key that opens the TOTP secret. That secret is used twice: to check
 * the code, and together with the password and device keys to derive the key that opens the data
 * key.
 */
#include "vault/src/vault/unlock.h"

#include <optional>
#include <utility>

#include "common/crypto/argon2id.h"
#include "common/crypto/sealed.h"
#include "vault/src/totp/totp.h"
#include "vault/src/vault/associated_data.h"
#include "vault/src/vault/state_mac.h"
#include "vault/src/vault/vault_keys.h"

namespace zenk::vault {

std::expected<UnlockedVault, VaultError> unlock_attempt(
    VaultFile& file, std::string_view password, std::string_view code, std::uint64_t now,
    const platform::DeviceKeyProvider& provider) {
  auto device_key = provider.unwrap(file.device.blob, file.vault_id);
  if (!device_key) return std::unexpected(VaultError::device(std::move(device_key.error().message)));

  auto mac_key = state_mac_key(file.vault_id, device_key->span());
  if (!mac_key) return std::unexpected(mac_key.error());
  if (!verify_state(mac_key->span(), file.vault_id, file.state)) {
    return std::unexpected(VaultError::tampered());
  }
  // Read after the MAC check, so an edited locked_until ends as tampered. With locked_until 1000,
  // a call at 999 is refused and one at 1000 goes on.
  if (now < file.state.locked_until) {
    return std::unexpected(VaultError::rate(file.state.locked_until));
  }

  // The password key is derived before the code is looked at, also for a
  // malformed code: every evaluated attempt costs one Argon2id.
  auto password_key = crypto::password_key(crypto::as_bytes(password), file.salt_pw, file.argon);
  if (!password_key) return std::unexpected(VaultError::crypto());

  auto wrap_key = totp_wrap_key(file.vault_id, device_key->span());
  if (!wrap_key) return std::unexpected(wrap_key.error());
  auto totp_secret = crypto::open_bytes(
      wrap_key->span(), file.totp.secret,
      crypto::as_bytes(associated_data(SealedPurpose::kTotp, file)));
  // The wrap key does not depend on the password, so a failed opening is reported as tampered, not
  // wrong.
  if (!totp_secret) return std::unexpected(VaultError::tampered());

  const std::optional<std::uint64_t> step =
      totp::totp_verify(totp_secret->span(), code, now, file.totp.params, file.state.last_step);
  auto kek = key_encryption_key(file.vault_id, password_key->span(), device_key->span(),
                                totp_secret->span());
  if (!kek) return std::unexpected(kek.error());
  // A wrong password shows up here: it gives a different kek, and the opening fails.
  auto data_key = crypto::open_key(kek->span(), file.dek,
                                   crypto::as_bytes(associated_data(SealedPurpose::kDek, file)));

  if (step && data_key) {
    // If recording fails, the error is returned and the data key is not handed out.
    if (auto r = record_success(file.state, *step, mac_key->span(), file.vault_id); !r) {
      return std::unexpected(r.error());
    }
    return UnlockedVault{file.vault_id, std::move(*data_key)};
  }
  if (auto r = record_failure(file.state, now, mac_key->span(), file.vault_id); !r) {
    return std::unexpected(r.error());
  }
  return std::unexpected(VaultError::wrong());
}

}  // namespace zenk::vault
