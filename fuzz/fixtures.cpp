/*
 * Builds the same vault, pending enrolment, clock and device key provider on every call, from keys
 * filled with one repeated byte. A target installs the provider and clock first, then takes an
 * unlocked vault, or a pending enrolment and the code that confirms it. The pieces agree only
 * through repeated constants: 0x11 is the vault id and 0x22 the data key in both vaults, and 0x55
 * is the TOTP secret behind both the enrolment and the code.
 */
#include "fuzz/fixtures.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "common/platform/clock.h"
#include "vault/src/totp/otpauth_uri.h"
#include "vault/src/totp/totp.h"
#include "vault/src/vault/enrolment.h"
#include "vault/src/vault/vault_file.h"

namespace zenk::fuzz {
namespace {

std::array<std::uint8_t, 32> filled(std::uint8_t byte) {
  std::array<std::uint8_t, 32> bytes{};
  bytes.fill(byte);
  return bytes;
}

std::uint64_t fixed_now() noexcept { return kFixedNow; }

// Static, because the platform hook keeps using its address for the whole process.
const testing::FakeDeviceKeyProvider& fixed_provider() {
  static const testing::FakeDeviceKeyProvider provider;
  return provider;
}

// A fixture that cannot be built is a broken harness, not a finding.
[[noreturn]] void harness_broken() { std::abort(); }

}  // namespace

void install_fixed_seams() {
  platform::set_device_key_provider_for_testing(&fixed_provider());
  platform::set_clock_for_testing(&fixed_now);
}

vault::UnlockedVault fixed_unlocked_vault() {
  vault::UnlockedVault unlocked;
  unlocked.vault_id.fill(0x11);
  unlocked.data_key = crypto::SecretBytes(filled(0x22));
  return unlocked;
}

std::unique_ptr<vault::PendingEnrolment> fixed_pending_enrolment() {
  auto pending = std::make_unique<vault::PendingEnrolment>();
  vault::VaultFile& file = pending->file;
  file.vault_id.fill(0x11);
  file.salt_pw.fill(0x66);
  file.argon = vault::kEnrolmentArgon2Params;
  pending->data_key = crypto::SecretBytes(filled(0x22));
  pending->password_key = crypto::SecretBytes(filled(0x33));
  pending->device_key = crypto::SecretBytes(filled(0x44));
  pending->totp_secret = crypto::SecretBytes(filled(0x55));

  // The wrap takes the vault id, so the id must be filled in before this line.
  auto blob = fixed_provider().wrap(pending->device_key.span(), file.vault_id);
  if (!blob) harness_broken();
  file.device = vault::DeviceWrap{std::string(fixed_provider().kind()), std::move(*blob)};
  if (!vault::seal_vault_secrets(file, pending->password_key.span(), pending->device_key.span(),
                                 pending->totp_secret.span(), pending->data_key.span())) {
    harness_broken();
  }
  pending->uri = totp::otpauth_uri(pending->totp_secret.span(), "", file.totp.params);
  return pending;
}

platform::SecretString fixed_confirmation_code() {
  const totp::TotpParams params;
  // With the default period of 30 s the step is 1780000000 / 30, rounded down to 59333333.
  auto code = totp::totp_code(filled(0x55), kFixedNow / params.period, params);
  if (!code) harness_broken();
  return std::move(*code);
}

}  // namespace zenk::fuzz
