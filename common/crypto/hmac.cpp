#include "common/crypto/hmac.h"

#include <gcrypt.h>

#include <algorithm>

#include "common/crypto/internal.h"

namespace zenk::crypto {

std::expected<SecretBytes, CryptoError> hmac(HmacHash hash, ByteView key,
                                             std::span<const ByteView> parts) {
  const int algo = hash == HmacHash::kSha1 ? GCRY_MD_SHA1 : GCRY_MD_SHA256;
  const std::size_t out_len = hash == HmacHash::kSha1 ? kHmacSha1Bytes : kHmacSha256Bytes;

  auto md = internal::open_md(algo, GCRY_MD_FLAG_HMAC);
  if (!md) return std::unexpected(md.error());
  // HMAC pads the key with zeros to the block size, so the empty key is the
  // same key as one zero byte; pass that to keep a valid pointer.
  static constexpr std::uint8_t kZero = 0;
  const void* key_data = key.empty() ? &kZero : key.data();
  const std::size_t key_len = key.empty() ? 1 : key.size();
  if (gcry_md_setkey(md->get(), key_data, key_len) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  for (ByteView part : parts) {
    if (!part.empty()) gcry_md_write(md->get(), part.data(), part.size());
  }
  const unsigned char* mac = gcry_md_read(md->get(), algo);
  if (mac == nullptr) return std::unexpected(CryptoError::kBackendFailed);
  SecretBytes out(out_len);
  std::copy_n(mac, out_len, out.data());
  return out;  // closing the context wipes the keyed state
}

std::expected<SecretBytes, CryptoError> hmac(HmacHash hash, ByteView key,
                                             std::initializer_list<ByteView> parts) {
  return hmac(hash, key, std::span<const ByteView>(parts.begin(), parts.size()));
}

std::expected<SecretBytes, CryptoError> hmac_parts(ByteView key, std::span<const ByteView> parts) {
  return hmac(HmacHash::kSha256, key, parts);
}

std::expected<SecretBytes, CryptoError> hmac_parts(ByteView key,
                                                   std::initializer_list<ByteView> parts) {
  return hmac(HmacHash::kSha256, key, parts);
}

}  // namespace zenk::crypto
