// The POSIX stand-in for the Data Protection API (see dpapi_provider.h).
//
// Blob layout, version 1: one version byte (1), the 12-byte GCM nonce, then
// the ciphertext of the key followed by the 16-byte tag. The associated data
// is kBlobLabel, a zero byte, the machine id's length as 8 bytes big-endian,
// the machine id, and the entropy; the length makes the split between machine
// id and entropy unambiguous.
#include "common/device_key/dpapi_provider.h"

#include <errno.h>

#include <string_view>

#include "common/crypto/aes_gcm.h"
#include "common/device_key/posix/master_key.h"

namespace zenk::platform {
namespace {

constexpr std::uint8_t kBlobVersion = 1;
constexpr std::string_view kBlobLabel = "zenk-device-key posix v1";
constexpr std::size_t kBlobHeaderBytes = 1 + crypto::kGcmNonceBytes;

std::vector<std::uint8_t> blob_ad(std::span<const std::uint8_t> entropy,
                                  std::string_view machine_id) {
  std::vector<std::uint8_t> ad(kBlobLabel.begin(), kBlobLabel.end());
  ad.push_back(0);
  const std::uint64_t length = machine_id.size();
  for (int shift = 56; shift >= 0; shift -= 8) {
    ad.push_back(static_cast<std::uint8_t>(length >> shift));
  }
  ad.insert(ad.end(), machine_id.begin(), machine_id.end());
  ad.insert(ad.end(), entropy.begin(), entropy.end());
  return ad;
}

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

  std::vector<std::uint8_t> blob(kBlobHeaderBytes);
  blob[0] = kBlobVersion;
  const std::span<std::uint8_t> nonce(blob.data() + 1, crypto::kGcmNonceBytes);
  // Neither the random source nor the cipher sets errno; EIO stands for both.
  if (!crypto::fill_random(nonce)) return wrap_failed(EIO);
  auto sealed = crypto::aes256_gcm_seal(master->span(), nonce, key, blob_ad(entropy, *machine_id));
  if (!sealed) return wrap_failed(EIO);
  blob.insert(blob.end(), sealed->begin(), sealed->end());
  return blob;
}

std::expected<crypto::SecretBytes, DeviceError> DpapiProvider::unwrap(
    std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy) const {
  if (blob.size() < kBlobHeaderBytes + crypto::kGcmTagBytes || blob[0] != kBlobVersion) {
    return not_opened();
  }
  // Unwrapping never creates a master key: a blob cannot have been made
  // under one that does not exist yet.
  std::expected<std::string, int> path = posix::master_key_path();
  if (!path) return not_opened();
  std::expected<crypto::SecretBytes, int> master = posix::read_master_key(*path);
  if (!master) return not_opened();
  std::expected<std::string, int> machine_id = posix::read_machine_id();
  if (!machine_id) return not_opened();

  auto key = crypto::aes256_gcm_open(master->span(), blob.subspan(1, crypto::kGcmNonceBytes),
                                     blob.subspan(kBlobHeaderBytes), blob_ad(entropy, *machine_id));
  if (!key) return not_opened();
  // A wrong-sized key is wiped by its own destructor on the way out.
  if (key->size() != kDeviceKeyBytes) {
    return std::unexpected(DeviceError{std::string(kDeviceKeyWrongSize)});
  }
  return std::move(*key);
}

}  // namespace zenk::platform
