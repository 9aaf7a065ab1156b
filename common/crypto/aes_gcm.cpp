#include "common/crypto/aes_gcm.h"

#include <gcrypt.h>

#include "common/crypto/failure_seam.h"
#include "common/crypto/gcrypt_handles.h"
#include "common/crypto/init.h"

namespace zenk::crypto {
namespace {

// A GCM context with key, nonce and additional data applied: what sealing and
// opening share.
std::expected<CipherHandle, CryptoError> start_gcm(ByteView key, ByteView nonce, ByteView ad) {
  if (key.size() != kAes256KeyBytes || nonce.size() != kGcmNonceBytes) {
    return std::unexpected(CryptoError::kBadLength);
  }
  if (ad.size() > kGcmMaxInputBytes) return std::unexpected(CryptoError::kTooLarge);
  if (auto ready = initialise_crypto(); !ready) return std::unexpected(ready.error());

  gcry_cipher_hd_t raw = nullptr;
  if (crypto_step_fails(CryptoStep::kCipherOpen) ||
      gcry_cipher_open(&raw, GCRY_CIPHER_AES256, GCRY_CIPHER_MODE_GCM, 0) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  CipherHandle h(raw);
  if (gcry_cipher_setkey(h.get(), key.data(), key.size()) != 0 ||
      gcry_cipher_setiv(h.get(), nonce.data(), nonce.size()) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  if (!ad.empty() && gcry_cipher_authenticate(h.get(), ad.data(), ad.size()) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  // The one encrypt or decrypt call that follows is the last piece of data.
  if (gcry_cipher_final(h.get()) != 0) return std::unexpected(CryptoError::kBackendFailed);
  return h;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, CryptoError> aes256_gcm_seal(ByteView key,
                                                                      ByteView nonce,
                                                                      ByteView plaintext,
                                                                      ByteView ad) {
  if (plaintext.size() > kGcmMaxInputBytes) return std::unexpected(CryptoError::kTooLarge);
  auto h = start_gcm(key, nonce, ad);
  if (!h) return std::unexpected(h.error());

  std::vector<std::uint8_t> out(plaintext.size() + kGcmTagBytes);
  if (!plaintext.empty() &&
      gcry_cipher_encrypt(h->get(), out.data(), plaintext.size(), plaintext.data(),
                          plaintext.size()) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  if (gcry_cipher_gettag(h->get(), out.data() + plaintext.size(), kGcmTagBytes) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  return out;
}

std::expected<SecretBytes, CryptoError> aes256_gcm_open(ByteView key, ByteView nonce,
                                                        ByteView ct_and_tag, ByteView ad) {
  auto h = start_gcm(key, nonce, ad);
  if (!h) return std::unexpected(h.error());
  if (ct_and_tag.size() < kGcmTagBytes) return std::unexpected(CryptoError::kOpenFailed);

  const ByteView ct = ct_and_tag.first(ct_and_tag.size() - kGcmTagBytes);
  const ByteView tag = ct_and_tag.last(kGcmTagBytes);
  // GCM authenticates the ciphertext while decrypting it, so the plaintext is
  // produced into a wiping buffer first and handed out only once the tag has
  // matched; on a mismatch it is wiped on return.
  SecretBytes plaintext(ct.size());
  if (!ct.empty() &&
      gcry_cipher_decrypt(h->get(), plaintext.data(), plaintext.size(), ct.data(), ct.size()) !=
          0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  // gcry_cipher_checktag compares all 16 bytes in constant time.
  if (gcry_cipher_checktag(h->get(), tag.data(), tag.size()) != 0) {
    return std::unexpected(CryptoError::kOpenFailed);
  }
  return plaintext;
}

}  // namespace zenk::crypto
