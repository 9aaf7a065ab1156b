#include "common/crypto/hmac.h"

#include <gcrypt.h>

#include <algorithm>

#include "common/crypto/internal.h"

namespace zenk::crypto {
namespace {

// SHA-1 and SHA-256 both work on 64-byte blocks.
constexpr std::size_t kBlockBytes = 64;

// The digest of a plain (unkeyed) context. Reading a plain context only
// finalises it in place; libgcrypt allocates nothing there.
void read_digest(gcry_md_handle* md, int algo, std::span<std::uint8_t> out) {
  const unsigned char* digest = gcry_md_read(md, algo);
  std::copy_n(digest, out.size(), out.data());
}

}  // namespace

// RFC 2104 on plain hash contexts. libgcrypt's own HMAC (GCRY_MD_FLAG_HMAC,
// and gcry_mac_* which is built on it) allocates a buffer for the inner
// digest inside gcry_md_read and, when that allocation fails, calls its
// fatal-error path, which aborts the process: neither the out-of-core
// handler (it can only ask for a retry) nor the fatal-error handler (libgcrypt
// aborts when it returns) can turn that into an error value. Plain contexts
// allocate only in gcry_md_open, which reports ENOMEM as an error.
std::expected<SecretBytes, CryptoError> hmac(HmacHash hash, ByteView key,
                                             std::span<const ByteView> parts) {
  const int algo = hash == HmacHash::kSha1 ? GCRY_MD_SHA1 : GCRY_MD_SHA256;
  const std::size_t out_len = hash == HmacHash::kSha1 ? kHmacSha1Bytes : kHmacSha256Bytes;

  auto md = internal::open_md(algo, 0);
  if (!md) return std::unexpected(md.error());

  // The key, hashed first when longer than a block, zero-padded to a block.
  SecretBytes pad(kBlockBytes);
  if (key.size() > kBlockBytes) {
    gcry_md_write(md->get(), key.data(), key.size());
    read_digest(md->get(), algo, pad.span().first(out_len));
    gcry_md_reset(md->get());
  } else {
    std::copy(key.begin(), key.end(), pad.data());
  }

  // Inner hash: H((K ^ ipad) || message).
  for (std::uint8_t& b : pad.span()) b ^= 0x36;
  gcry_md_write(md->get(), pad.data(), pad.size());
  for (ByteView part : parts) {
    if (!part.empty()) gcry_md_write(md->get(), part.data(), part.size());
  }
  SecretBytes inner(out_len);
  read_digest(md->get(), algo, inner.span());
  gcry_md_reset(md->get());

  // Outer hash: H((K ^ opad) || inner); 0x36 ^ 0x5c turns ipad into opad.
  for (std::uint8_t& b : pad.span()) b ^= 0x36 ^ 0x5c;
  gcry_md_write(md->get(), pad.data(), pad.size());
  gcry_md_write(md->get(), inner.data(), inner.size());
  SecretBytes out(out_len);
  read_digest(md->get(), algo, out.span());
  return out;  // closing the context wipes its state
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
