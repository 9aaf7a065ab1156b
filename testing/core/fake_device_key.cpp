/*
 * Builds and opens plain, unencrypted blobs that stand in for device-protected keys. Wrapping
 * writes the layout that unwrapping then checks field by field before it hands out the key bytes.
 * The chosen behaviour is tested first in both directions, so a failing provider never looks at
 * its input.
 */
#include "testing/core/fake_device_key.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

namespace zenk::testing {
namespace {

// The fuzzers' seed files hold blobs of this form: keep the tag.
constexpr std::array<std::uint8_t, 4> kWrapTag = {'f', 'z', 'k', '1'};

platform::DeviceError not_opened() {
  return platform::DeviceError{std::string(platform::kDeviceKeyNotOpened)};
}

}  // namespace

std::expected<std::vector<std::uint8_t>, platform::DeviceError> FakeDeviceKeyProvider::wrap(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> entropy) const {
  if (behaviour_ == Behaviour::kFails) {
    return std::unexpected(platform::DeviceError{platform::device_wrap_failed_message(5)});
  }
  std::vector<std::uint8_t> blob(kWrapTag.begin(), kWrapTag.end());
  // The length takes one byte, so at most 255 bytes of entropy are stored. The next line reads it
  // back through blob.back() before inserting anything.
  blob.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(entropy.size(), 255)));
  blob.insert(blob.end(), entropy.begin(), entropy.begin() + blob.back());
  blob.insert(blob.end(), key.begin(), key.end());
  return blob;
}

std::expected<crypto::SecretBytes, platform::DeviceError> FakeDeviceKeyProvider::unwrap(
    std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy) const {
  if (behaviour_ == Behaviour::kFails) return std::unexpected(not_opened());
  const std::size_t head = kWrapTag.size() + 1;
  // The order matters: each size is checked before the bytes it covers are read. With 3 bytes of
  // entropy, head is 5 and the key starts at offset 8.
  if (blob.size() < head || !std::equal(kWrapTag.begin(), kWrapTag.end(), blob.begin()) ||
      blob[kWrapTag.size()] != entropy.size() || blob.size() < head + entropy.size() ||
      !std::equal(entropy.begin(), entropy.end(), blob.begin() + head)) {
    return std::unexpected(not_opened());
  }
  crypto::SecretBytes key(blob.subspan(head + entropy.size()));
  // Wrapping accepts a key of any length, so a matching blob can still end here, with its own
  // message.
  if (key.size() != platform::kDeviceKeyBytes) {
    return std::unexpected(platform::DeviceError{std::string(platform::kDeviceKeyWrongSize)});
  }
  return key;
}

}  // namespace zenk::testing
