// DpapiProvider: the platform's own device key provider.
//
// On Windows it is the Data Protection API of the current user. Elsewhere it
// stands in with the same contract, name and messages: a per-user 32-byte
// master key in $XDG_DATA_HOME/zenk/device.key (else
// ~/.local/share/zenk/device.key), created once with mode 0600 in a 0700
// folder, and blobs that are a versioned AES-256-GCM seal of the key under
// that master key with the entropy and /etc/machine-id (when present) bound
// in the associated data. The master key is read on every call and never
// kept, so the provider holds no data.
#ifndef ZENK_COMMON_DEVICE_KEY_DPAPI_PROVIDER_H_
#define ZENK_COMMON_DEVICE_KEY_DPAPI_PROVIDER_H_

#include "common/device_key/device_key.h"

namespace zenk::platform {

class DpapiProvider final : public DeviceKeyProvider {
 public:
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, DeviceError> wrap(
      std::span<const std::uint8_t> key, std::span<const std::uint8_t> entropy) const override;
  [[nodiscard]] std::expected<crypto::SecretBytes, DeviceError> unwrap(
      std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy) const override;
  [[nodiscard]] std::string_view kind() const noexcept override { return kDeviceKeyKind; }
};

}  // namespace zenk::platform

#endif  // ZENK_COMMON_DEVICE_KEY_DPAPI_PROVIDER_H_
