/*
 * Seals a key into a self-contained blob and opens it again. Both directions rebuild the
 * associated data through blob_ad, so the machine id and entropy are never stored in the blob; a
 * caller that supplies different ones gets nothing back, not a wrong key.
 */
#include "common/device_key/posix/device_blob.h"

#include <string_view>

#include "common/crypto/aes_gcm.h"

namespace zenk::platform::posix {
namespace {

constexpr std::uint8_t kBlobVersion = 1;
constexpr std::string_view kBlobLabel = "zenk-device-key posix v1";
constexpr std::size_t kBlobHeaderBytes = 1 + crypto::kGcmNonceBytes;

std::vector<std::uint8_t> blob_ad(crypto::ByteView entropy, std::string_view machine_id) {
  std::vector<std::uint8_t> ad(kBlobLabel.begin(), kBlobLabel.end());
  ad.push_back(0);
  // Without the length, id "ab" with entropy "c" would give the same bytes as id "a" with entropy
  // "bc".
  const std::uint64_t length = machine_id.size();
  for (int shift = 56; shift >= 0; shift -= 8) {
    ad.push_back(static_cast<std::uint8_t>(length >> shift));
  }
  ad.insert(ad.end(), machine_id.begin(), machine_id.end());
  ad.insert(ad.end(), entropy.begin(), entropy.end());
  return ad;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> seal_device_blob(crypto::ByteView master,
                                                          crypto::ByteView key,
                                                          crypto::ByteView entropy,
                                                          std::string_view machine_id) {
  std::vector<std::uint8_t> blob(kBlobHeaderBytes);
  blob[0] = kBlobVersion;
  // The nonce is a view into blob, so filling it writes the header in place. The insert below may
  // reallocate blob, after which this view must not be used.
  const std::span<std::uint8_t> nonce(blob.data() + 1, crypto::kGcmNonceBytes);
  if (!crypto::fill_random(nonce)) return std::nullopt;
  auto sealed = crypto::aes256_gcm_seal(master, nonce, key, blob_ad(entropy, machine_id));
  if (!sealed) return std::nullopt;
  blob.insert(blob.end(), sealed->begin(), sealed->end());
  return blob;
}

std::optional<crypto::SecretBytes> open_device_blob(crypto::ByteView master, crypto::ByteView blob,
                                                    crypto::ByteView entropy,
                                                    std::string_view machine_id) {
  // The shortest blob, that of an empty key, has 13 + 16 = 29 bytes. Checking the size first keeps
  // blob[0] and both subspans in bounds, even for an empty blob.
  if (blob.size() < kBlobHeaderBytes + crypto::kGcmTagBytes || blob[0] != kBlobVersion) {
    return std::nullopt;
  }
  auto key = crypto::aes256_gcm_open(master, blob.subspan(1, crypto::kGcmNonceBytes),
                                     blob.subspan(kBlobHeaderBytes), blob_ad(entropy, machine_id));
  if (!key) return std::nullopt;
  return std::move(*key);
}

}  // namespace zenk::platform::posix
