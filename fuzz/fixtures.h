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
#include "common/platform/device_key/device_key.h"
#include "common/platform/wipe.h"
#include "vault/src/vault/pending_enrolment.h"
#include "vault/src/vault/unlocked_vault.h"

namespace zenk::fuzz {

// The time every target sees: a fixed moment in 2026.
inline constexpr std::uint64_t kFixedNow = 1'780'000'000;

// FixedDeviceKeyProvider "wraps" a key as a tag, the entropy's length and
// bytes, then the key; unwrap gives the key back only for the same entropy.
// It keeps the provider's contract (messages, sizes) without a master key
// file, so the fuzzer can also build blobs that open.
class FixedDeviceKeyProvider final : public platform::DeviceKeyProvider {
 public:
  std::expected<std::vector<std::uint8_t>, platform::DeviceError> wrap(
      std::span<const std::uint8_t> key,
      std::span<const std::uint8_t> entropy) const override;
  std::expected<crypto::SecretBytes, platform::DeviceError> unwrap(
      std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy) const override;
  std::string_view kind() const noexcept override { return platform::kDeviceKeyKind; }
};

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
