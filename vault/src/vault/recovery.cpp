/*
 * Issues recovery codes and redeems one of them. Issuing seals the same data key once per code,
 * under a key derived from the password key, the entry's own salt and the code. Redeeming repeats
 * that derivation for the stored entries until one opens the data key, so both sides must use the
 * same normalised text and the same associated data. Redeeming then replaces the device key and
 * the TOTP secret, drops the old entries and seals the secrets again before the offer is built.
 */
#include "vault/src/vault/recovery.h"

#include <memory>
#include <optional>
#include <utility>

#include "common/codec/base32.h"
#include "common/crypto/argon2id.h"
#include "common/crypto/sealed.h"
#include "vault/src/vault/associated_data.h"
#include "vault/src/vault/random_key.h"
#include "vault/src/vault/vault_keys.h"

namespace zenk::vault {
namespace {

constexpr std::size_t kGroupLength = 5;

// "ABCDEFGHIJ..." -> "ABCDE-FGHIJ-...": groups of five from the left.
platform::SecretString group_code(const platform::SecretString& base32) {
  platform::SecretString text;
  // Room for the hyphens too, so the secret text does not move between buffers as it grows: 26
  // characters reserve 26 + 5 = 31, the exact length of five full groups, a last single character
  // and five hyphens.
  text.reserve(base32.size() + base32.size() / kGroupLength);
  for (std::size_t i = 0; i < base32.size(); ++i) {
    if (i != 0 && i % kGroupLength == 0) text.push_back('-');
    text.push_back(base32[i]);
  }
  return text;
}

// The recovery key-encryption key of one entry for a normalised code.
std::expected<crypto::SecretBytes, VaultError> entry_key(const VaultId& vault_id,
                                                         crypto::ByteView password_key,
                                                         crypto::ByteView entry_salt,
                                                         std::string_view normalised_code) {
  // Two steps: salt and code give a code key, which is then combined with the vault id and the
  // password key. A code alone therefore yields no usable key without the password.
  auto code_key = recovery_code_key(entry_salt, crypto::as_bytes(normalised_code));
  if (!code_key) return std::unexpected(code_key.error());
  return recovery_key_encryption_key(vault_id, password_key, code_key->span());
}

}  // namespace

platform::SecretString normalize_recovery_code(std::string_view code) {
  platform::SecretString normalised;
  normalised.reserve(code.size());
  for (char c : code) {
    // Plain ASCII ranges keep the result independent of the locale. "abcde-fghij" becomes
    // "ABCDEFGHIJ", but look-alikes are not mapped: a typed 0 stays 0 and does not turn into O.
    if (c >= 'a' && c <= 'z') {
      normalised.push_back(static_cast<char>(c - 'a' + 'A'));
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      normalised.push_back(c);
    }
  }
  return normalised;
}

std::expected<RecoveryCodes, VaultError> make_recovery_codes(crypto::ByteView password_key,
                                                             crypto::ByteView data_key,
                                                             const VaultId& vault_id,
                                                             const VaultFile& file) {
  // The file must already hold its final vault id, Argon2id and TOTP parameters here, because
  // begin_recovery rebuilds this text from the stored file.
  const std::string ad = associated_data(SealedPurpose::kRecovery, file);
  RecoveryCodes codes;
  codes.texts.reserve(kRecoveryCodeCount);
  codes.entries.reserve(kRecoveryCodeCount);
  for (std::size_t i = 0; i < kRecoveryCodeCount; ++i) {
    auto code_bytes = random_secret(kRecoveryCodeBytes);
    if (!code_bytes) return std::unexpected(code_bytes.error());
    // The issued code's normalised form is exactly its Base32 characters.
    platform::SecretString normalised =
        codec::base32_encode<platform::SecretString>(code_bytes->span());

    RecoveryWrap entry;
    // The size set here decides how many random bytes the salt gets.
    entry.salt.resize(kRecoverySaltBytes);
    if (auto r = random_fill(entry.salt); !r) return std::unexpected(r.error());
    auto kek = entry_key(vault_id, password_key, entry.salt, normalised);
    if (!kek) return std::unexpected(kek.error());
    auto dek = crypto::seal_bytes(kek->span(), data_key, crypto::as_bytes(ad));
    if (!dek) return std::unexpected(VaultError::crypto());
    entry.dek = std::move(*dek);

    // Both lists grow together, so texts[i] is the code that opens entries[i].
    codes.texts.push_back(group_code(normalised));
    codes.entries.push_back(std::move(entry));
  }
  return codes;
}

std::expected<EnrolmentOffer, VaultError> begin_recovery(
    std::string_view file_text, std::string_view password, std::string_view code,
    std::string_view account, const platform::DeviceKeyProvider& provider) {
  auto read = parse_vault_file(file_text);
  if (!read) return std::unexpected(read.error());
  auto pending = std::make_unique<PendingEnrolment>();
  pending->file = std::move(*read);
  // An alias into the pending enrolment, so the changes below land in the object that is handed on
  // at the end.
  VaultFile& file = pending->file;

  // Salt and cost come from the file, which is why it is parsed first. A wrong password is not
  // noticed here; it gives another key, and then no entry opens.
  auto password_key = crypto::password_key(crypto::as_bytes(password), file.salt_pw, file.argon);
  if (!password_key) return std::unexpected(VaultError::crypto());
  pending->password_key = std::move(*password_key);

  // Every entry is tried, also after a match, so the time does not tell
  // which code was used; the first entry that opens gives the data key.
  const platform::SecretString normalised = normalize_recovery_code(code);
  const std::string ad = associated_data(SealedPurpose::kRecovery, file);
  std::optional<crypto::SecretBytes> data_key;
  for (const RecoveryWrap& entry : file.recovery) {
    auto kek = entry_key(file.vault_id, pending->password_key.span(), entry.salt, normalised);
    if (!kek) return std::unexpected(kek.error());
    auto opened = crypto::open_key(kek->span(), entry.dek, crypto::as_bytes(ad));
    if (opened && !data_key) data_key = std::move(*opened);
  }
  // A wrong password, a wrong code and a file without entries all end in this same error.
  if (!data_key) return std::unexpected(VaultError::recovery());
  pending->data_key = std::move(*data_key);

  // Same vault id, salt, Argon2id and TOTP parameters and the same data key;
  // new device key, TOTP secret, wrapping and a fresh, not yet MACed state.
  if (auto r = make_device_and_totp_keys(*pending, provider); !r) return std::unexpected(r.error());
  // Only possible after the loop above has read the entries. None of the old codes works with the
  // new file.
  file.recovery.clear();
  // The old MAC was keyed from the old device key. The empty one does not pass verify_state, so
  // the state needs a new MAC before it can be used.
  file.state = State{};
  if (auto sealed = seal_vault_secrets(file, pending->password_key.span(),
                                       pending->device_key.span(), pending->totp_secret.span(),
                                       pending->data_key.span());
      !sealed) {
    return std::unexpected(sealed.error());
  }
  return make_offer(std::move(pending), account);
}

}  // namespace zenk::vault
