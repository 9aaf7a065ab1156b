// A device key provider for tests, fuzzers and benchmarks: it keeps the
// provider's contract (its kind, messages and sizes) without a master key
// file or the system's protection, so blobs that open can be built and
// failures chosen.
#ifndef ZENK_TESTING_CORE_FAKE_DEVICE_KEY_H_
#define ZENK_TESTING_CORE_FAKE_DEVICE_KEY_H_

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "common/crypto/secret_bytes.h"
#include "common/device_key/device_key.h"

namespace zenk::testing {

// FakeDeviceKeyProvider "wraps" a key as a tag, the entropy's length and
// bytes, then the key; unwrap gives the key back only for the same entropy.
// With kFails every wrap fails as when the system refuses to protect a key
// (os error 5), and every unwrap as for a blob of another user.
class FakeDeviceKeyProvider final : public platform::DeviceKeyProvider {
 public:
  enum class Behaviour { kWorks, kFails };

  explicit FakeDeviceKeyProvider(Behaviour behaviour = Behaviour::kWorks,
                                 std::string_view kind = platform::kDeviceKeyKind) noexcept
      : behaviour_(behaviour), kind_(kind) {}

  std::expected<std::vector<std::uint8_t>, platform::DeviceError> wrap(
      std::span<const std::uint8_t> key, std::span<const std::uint8_t> entropy) const override;
  std::expected<crypto::SecretBytes, platform::DeviceError> unwrap(
      std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy) const override;
  std::string_view kind() const noexcept override { return kind_; }

 private:
  Behaviour behaviour_;
  std::string_view kind_;
};

}  // namespace zenk::testing

#endif  // ZENK_TESTING_CORE_FAKE_DEVICE_KEY_H_
