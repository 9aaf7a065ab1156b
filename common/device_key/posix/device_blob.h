// The blob format of the POSIX DpapiProvider, apart from where its master key
// and machine id come from, so that a stored blob can be opened with a known
// master key and machine id. Internal to the provider.
//
// Layout, version 1: one version byte (1), the 12-byte GCM nonce, then the
// ciphertext of the key followed by the 16-byte tag. The associated data is
// "zenk-device-key posix v1", a zero byte, the machine id's length as 8 bytes
// big-endian, the machine id, and the entropy; the length makes the split
// between machine id and entropy unambiguous.
#ifndef ZENK_COMMON_DEVICE_KEY_POSIX_DEVICE_BLOB_H_
#define ZENK_COMMON_DEVICE_KEY_POSIX_DEVICE_BLOB_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "common/crypto/byte_view.h"
#include "common/crypto/secret_bytes.h"

namespace zenk::platform::posix {

// seal_device_blob returns the blob of `key` under `master` with a fresh
// nonce, or nothing when no nonce can be had or the cipher fails.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> seal_device_blob(
    crypto::ByteView master, crypto::ByteView key, crypto::ByteView entropy,
    std::string_view machine_id);

// open_device_blob returns the bytes sealed in `blob` (of any length; the
// provider checks it), or nothing when the blob is not of this format or
// does not open under `master`, `entropy` and `machine_id`.
[[nodiscard]] std::optional<crypto::SecretBytes> open_device_blob(crypto::ByteView master,
                                                                  crypto::ByteView blob,
                                                                  crypto::ByteView entropy,
                                                                  std::string_view machine_id);

}  // namespace zenk::platform::posix

#endif  // ZENK_COMMON_DEVICE_KEY_POSIX_DEVICE_BLOB_H_
