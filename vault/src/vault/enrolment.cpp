/*
 * Builds a new vault in two steps, with a PendingEnrolment carrying the keys and the unfinished
 * file between them. begin_enrolment fills in the identifiers and parameters, derives or draws the
 * keys, seals the secrets and wraps the result in an offer. confirm_enrolment checks the first
 * code against the pending secret, then completes a copy of the file with recovery entries and a
 * recorded success. The order inside the first step matters, because the sealing reads the vault
 * id and parameters from the file itself.
 */
#include "vault/src/vault/enrolment.h"

#include <utility>

#include "common/codec/utf8.h"
#include "common/crypto/argon2id.h"
#include "common/crypto/sealed.h"
#include "common/qr/qr_svg.h"
#include "vault/src/totp/otpauth_uri.h"
#include "vault/src/totp/totp.h"
#include "vault/src/vault/associated_data.h"
#include "vault/src/vault/random_key.h"
#include "vault/src/vault/recovery.h"
#include "vault/src/vault/state_mac.h"
#include "vault/src/vault/vault_file.h"
#include "vault/src/vault/vault_keys.h"

namespace zenk::vault {

// The file's vault id, Argon2 and TOTP parameters must already be final, since associated_data
// reads them from `file`. Changing one afterwards would leave both values unopenable.
std::expected<void, VaultError> seal_vault_secrets(VaultFile& file, crypto::ByteView password_key,
                                                   crypto::ByteView device_key,
                                                   crypto::ByteView totp_secret,
                                                   crypto::ByteView data_key) {
  auto wrap_key = totp_wrap_key(file.vault_id, device_key);
  if (!wrap_key) return std::unexpected(wrap_key.error());
  auto secret = crypto::seal_bytes(wrap_key->span(), totp_secret,
                                   crypto::as_bytes(associated_data(SealedPurpose::kTotp, file)));
  if (!secret) return std::unexpected(VaultError::crypto());

  // This key depends on the password key, the device key and the TOTP secret together, so
  // replacing any one of them means sealing the data key again.
  auto kek = key_encryption_key(file.vault_id, password_key, device_key, totp_secret);
  if (!kek) return std::unexpected(kek.error());
  auto dek = crypto::seal_bytes(kek->span(), data_key,
                                crypto::as_bytes(associated_data(SealedPurpose::kDek, file)));
  if (!dek) return std::unexpected(VaultError::crypto());

  // Stored only after both seals have succeeded, so a failure leaves the file's old pair in place
  // and never a mix.
  file.totp.secret = std::move(*secret);
  file.dek = std::move(*dek);
  return {};
}

std::expected<void, VaultError> make_device_and_totp_keys(PendingEnrolment& pending,
                                                          const platform::DeviceKeyProvider& provider) {
  auto device_key = random_secret(kVaultKeyBytes);
  if (!device_key) return std::unexpected(device_key.error());
  pending.device_key = std::move(*device_key);
  // The vault id goes into the wrapping, so it must be set before this function is called.
  auto blob = provider.wrap(pending.device_key.span(), pending.file.vault_id);
  if (!blob) return std::unexpected(VaultError::device(std::move(blob.error().message)));
  pending.file.device = DeviceWrap{std::string(provider.kind()), std::move(*blob)};

  auto totp_secret = random_secret(kVaultKeyBytes);
  if (!totp_secret) return std::unexpected(totp_secret.error());
  pending.totp_secret = std::move(*totp_secret);
  return {};
}

// The URI is stored in `pending` before the QR code is drawn from it, and ownership moves to the
// offer last, because `pending` is null after the move.
EnrolmentOffer make_offer(std::unique_ptr<PendingEnrolment> pending, std::string_view account) {
  pending->uri = totp::otpauth_uri(pending->totp_secret.span(), account, pending->file.totp.params);
  EnrolmentOffer offer;
  offer.qr = qr::qr_svg(pending->uri);
  offer.pending = std::move(pending);
  return offer;
}

std::expected<EnrolmentOffer, VaultError> begin_enrolment(
    std::string_view password, std::string_view account, const totp::TotpParams& params,
    const platform::DeviceKeyProvider& provider) {
  // The length rule comes first and counts characters, not bytes.
  if (codec::utf8_code_points(password) < kMinPasswordCharacters) {
    // The number in this text is written out and must follow kMinPasswordCharacters. Four two-byte
    // letters make 8 bytes but only 4 characters, and are refused.
    return std::unexpected(
        VaultError::invalid("the Primary Password must have at least 8 characters"));
  }
  // Checked before any random bytes are drawn or the costly password derivation runs.
  if (auto checked = totp::check_totp_params(params); !checked) {
    return std::unexpected(VaultError::invalid(std::string(totp::display_text(checked.error()))));
  }

  auto pending = std::make_unique<PendingEnrolment>();
  VaultFile& file = pending->file;
  if (auto r = random_fill(file.vault_id); !r) return std::unexpected(r.error());
  if (auto r = random_fill(file.salt_pw); !r) return std::unexpected(r.error());
  // Set before the derivation, so the file records the same parameters that made the password key.
  file.argon = kEnrolmentArgon2Params;

  auto password_key = crypto::password_key(crypto::as_bytes(password), file.salt_pw, file.argon);
  if (!password_key) return std::unexpected(VaultError::crypto());
  pending->password_key = std::move(*password_key);

  if (auto r = make_device_and_totp_keys(*pending, provider); !r) return std::unexpected(r.error());
  auto data_key = random_secret(kVaultKeyBytes);
  if (!data_key) return std::unexpected(data_key.error());
  pending->data_key = std::move(*data_key);

  // Must precede the sealing, which binds these parameters into both sealed values.
  file.totp.params = params;
  // "recovery" stays empty and the state is {null, 0, 0, no mac} until the
  // enrolment is confirmed.
  if (auto sealed = seal_vault_secrets(file, pending->password_key.span(),
                                       pending->device_key.span(), pending->totp_secret.span(),
                                       pending->data_key.span());
      !sealed) {
    return std::unexpected(sealed.error());
  }
  return make_offer(std::move(pending), account);
}

std::expected<Confirmation, VaultError> confirm_enrolment(const PendingEnrolment& pending,
                                                          std::string_view code,
                                                          std::uint64_t now) {
  const VaultFile& pending_file = pending.file;
  // No code has been accepted for this vault yet, so there is no earlier step to pass. The matched
  // step is kept for record_success.
  std::optional<std::uint64_t> step = totp::totp_verify(
      pending.totp_secret.span(), code, now, pending_file.totp.params, std::nullopt);
  if (!step) return std::unexpected(VaultError::wrong());

  // All further work is done on a copy, which keeps `pending` usable if a later step fails.
  VaultFile file = pending_file;
  auto codes = make_recovery_codes(pending.password_key.span(), pending.data_key.span(),
                                   file.vault_id, file);
  if (!codes) return std::unexpected(codes.error());
  // Adding entries after the sealing is fine, because the associated data covers neither
  // "recovery" nor "state". Only the entries go into the file; the code texts go to the caller.
  file.recovery = std::move(codes->entries);

  auto mac_key = state_mac_key(file.vault_id, pending.device_key.span());
  if (!mac_key) return std::unexpected(mac_key.error());
  // Starts from a blank state and records the accepted step in it, which has to happen before the
  // file is written out below.
  file.state = State{};
  if (auto r = record_success(file.state, *step, mac_key->span(), file.vault_id); !r) {
    return std::unexpected(r.error());
  }

  // The data key is cloned because `pending` is const and keeps its own.
  Confirmation confirmation{std::move(codes->texts), write_vault_file(file),
                            UnlockedVault{file.vault_id, pending.data_key.clone()}};
  return confirmation;
}

}  // namespace zenk::vault
