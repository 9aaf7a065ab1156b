/*
 * Hashes with SHA-256 on one libgcrypt context, which create opens, update feeds and finish reads
 * and resets, so a hasher can serve several messages in turn. The one-shot sha256 runs the same
 * three steps.
 */
#include "common/crypto/sha256.h"

#include <gcrypt.h>

#include <algorithm>

#include "common/crypto/internal.h"

namespace zenk::crypto {

std::expected<Sha256, CryptoError> Sha256::create() noexcept {
  auto md = internal::open_md(GCRY_MD_SHA256, 0);
  if (!md) return std::unexpected(md.error());
  return Sha256(std::move(*md));
}

void Sha256::update(ByteView data) noexcept {
  if (!data.empty()) gcry_md_write(md_.get(), data.data(), data.size());
}

Sha256Digest Sha256::finish() noexcept {
  Sha256Digest digest{};
  // gcry_md_read finalises the context; an enabled algorithm always yields
  // its digest.
  const unsigned char* out = gcry_md_read(md_.get(), GCRY_MD_SHA256);
  // The digest lies in the context's own memory, so it must be copied before the reset.
  std::copy_n(out, digest.size(), digest.begin());
  gcry_md_reset(md_.get());
  return digest;
}

std::expected<Sha256Digest, CryptoError> sha256(ByteView data) noexcept {
  auto hasher = Sha256::create();
  if (!hasher) return std::unexpected(hasher.error());
  hasher->update(data);
  return hasher->finish();
}

}  // namespace zenk::crypto
