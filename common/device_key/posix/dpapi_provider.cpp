// The POSIX stand-in for the Data Protection API (see dpapi_provider.h); the
// blob format is in device_blob.h.
#include "common/device_key/dpapi_provider.h"

#include <errno.h>

#include "common/device_key/posix/device_blob.h"
#include "common/device_key/posix/master_key.h"

namespace zenk::platform {
namespace {

std::unexpected<DeviceError> wrap_failed(int os_code) {
  return std::unexpected(DeviceError{device_wrap_failed_message(os_code)});
}

std::unexpected<DeviceError> not_opened() {
  return std::unexpected(DeviceError{std::string(kDeviceKeyNotOpened)});
}

}  // namespace

std::expected<std::vector<std::uint8_t>, DeviceError> DpapiProvider::wrap(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> entropy) const {
  std::expected<std::string, int> path = posix::master_key_path();
  if (!path) return wrap_failed(path.error());
  std::expected<crypto::SecretBytes, int> master = posix::read_or_create_master_key(*path);
  if (!master) return wrap_failed(master.error());
  std::expected<std::string, int> machine_id = posix::read_machine_id();
  if (!machine_id) return wrap_failed(machine_id.error());

  // Neither the random source nor the cipher sets errno; EIO stands for both.
  std::optional<std::vector<std::uint8_t>> blob =
      posix::seal_device_blob(master->span(), key, entropy, *machine_id);
  if (!blob) return wrap_failed(EIO);
  return std::move(*blob);
}

std::expected<crypto::SecretBytes, DeviceError> DpapiProvider::unwrap(
    std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy) const {
  // Unwrapping never creates a master key: a blob cannot have been made
  // under one that does not exist yet.
  std::expected<std::string, int> path = posix::master_key_path();
  if (!path) return not_opened();
  std::expected<crypto::SecretBytes, int> master = posix::read_master_key(*path);
  if (!master) return not_opened();
  std::expected<std::string, int> machine_id = posix::read_machine_id();
  if (!machine_id) return not_opened();

  std::optional<crypto::SecretBytes> key =
      posix::open_device_blob(master->span(), blob, entropy, *machine_id);
  if (!key) return not_opened();
  // A wrong-sized key is wiped by its own destructor on the way out.
  if (key->size() != kDeviceKeyBytes) {
    return std::unexpected(DeviceError{std::string(kDeviceKeyWrongSize)});
  }
  return std::move(*key);
}

}  // namespace zenk::platform
