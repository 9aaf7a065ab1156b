// The device key provider: turns the 32-byte device key of a vault (or of the
// update state) into an opaque blob that only the same user on the same
// machine can turn back, and hands out the provider in use.
#ifndef ZENK_COMMON_DEVICE_KEY_DEVICE_KEY_H_
#define ZENK_COMMON_DEVICE_KEY_DEVICE_KEY_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/crypto/secret_bytes.h"

namespace zenk::platform {

inline constexpr std::size_t kDeviceKeyBytes = 32;

// The provider's name as vault files and status replies show it. Every
// target's provider has this name, so files and replies look the same.
inline constexpr std::string_view kDeviceKeyKind = "dpapi";

// The fixed messages of unwrap failures.
inline constexpr std::string_view kDeviceKeyNotOpened =
    "this vault's device key cannot be opened by this Windows user on this PC";
inline constexpr std::string_view kDeviceKeyWrongSize = "device key has the wrong size";

// The message of a wrap failure: "CryptProtectData failed (" +
// os_error_text(os_code) + ")".
[[nodiscard]] std::string device_wrap_failed_message(int os_code);

// DeviceError carries one of the messages above, verbatim, to the reply.
struct DeviceError {
  std::string message;
};

// DeviceKeyProvider protects device keys. Implementations hold no state that
// changes, so calls may overlap on any number of threads.
class DeviceKeyProvider {
 public:
  virtual ~DeviceKeyProvider() = default;

  // wrap returns the protected form of `key` bound to the current user, this
  // machine and `entropy`, or a DeviceError with device_wrap_failed_message.
  // Like the system call it stands for, it takes a key of any length; only
  // unwrap insists on kDeviceKeyBytes.
  [[nodiscard]] virtual std::expected<std::vector<std::uint8_t>, DeviceError> wrap(
      std::span<const std::uint8_t> key, std::span<const std::uint8_t> entropy) const = 0;

  // unwrap returns the key inside `blob`, given the same `entropy` as wrap.
  // Fails with kDeviceKeyNotOpened when the blob cannot be opened here (other
  // user, machine or entropy, or a damaged blob) and with kDeviceKeyWrongSize
  // when it opens to anything but kDeviceKeyBytes bytes; the opened bytes are
  // wiped on both paths.
  [[nodiscard]] virtual std::expected<crypto::SecretBytes, DeviceError> unwrap(
      std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy) const = 0;

  // kind returns the provider's name (kDeviceKeyKind for the real one).
  [[nodiscard]] virtual std::string_view kind() const noexcept = 0;
};

// device_key_provider returns the provider that the library uses: the one a
// test installed, else the platform's DpapiProvider.
[[nodiscard]] const DeviceKeyProvider& device_key_provider() noexcept;

// Installs `provider` in place of the platform's own for the whole process,
// or restores the platform's own when it is null. `provider` must outlive its
// use. Reached only from tests, through the static libraries.
void set_device_key_provider_for_testing(const DeviceKeyProvider* provider) noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_DEVICE_KEY_DEVICE_KEY_H_
