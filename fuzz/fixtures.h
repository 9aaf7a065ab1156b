// Fixed inputs shared by the fuzz targets and the seed generator: a device key
// provider that needs no operating system, a clock that stands still, and an
// unlocked vault and a pending enrolment made from fixed keys without
// Argon2id. Because the targets and the generator build the same fixtures,
// a seed sealed or coded by the generator opens or verifies in the target.
#ifndef ZENK_FUZZ_FIXTURES_H_
#define ZENK_FUZZ_FIXTURES_H_

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/crypto/secret_bytes.h"
#include "common/device_key/device_key.h"
#include "common/platform/wipe.h"
#include "testing/core/fake_device_key.h"
#include "vault/src/vault/pending_enrolment.h"
#include "vault/src/vault/unlocked_vault.h"

namespace zenk::fuzz {

// The time every target sees: a fixed moment in 2026.
inline constexpr std::uint64_t kFixedNow = 1'780'000'000;

// Installs the fixed provider and the fixed clock for the whole process.
void install_fixed_seams();

// The vault that the targets keep unlocked: fixed id and data key.
[[nodiscard]] vault::UnlockedVault fixed_unlocked_vault();

// A pending enrolment of the fixed vault with a fixed TOTP secret (default
// parameters: SHA-256, 6 digits, 30 s), built directly from fixed keys so no
// Argon2id runs. Needs install_fixed_seams() first (for the device blob).
[[nodiscard]] std::unique_ptr<vault::PendingEnrolment> fixed_pending_enrolment();

// The code that confirms fixed_pending_enrolment() at kFixedNow.
[[nodiscard]] platform::SecretString fixed_confirmation_code();

}  // namespace zenk::fuzz

#endif  // ZENK_FUZZ_FIXTURES_H_
