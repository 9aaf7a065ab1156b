/*
 * Seals bytes with AES-256-GCM and ties the key and associated data to the result through a
 * separate HMAC. Sealing draws a nonce, encrypts and then commits; opening runs the other way,
 * checking lengths and commitment before it decrypts. open_key builds on open_bytes and adds a
 * check of the plaintext's length.
 */
#include "common/crypto/sealed.h"

#include "common/crypto/aes_gcm.h"
#include "common/crypto/hmac.h"

namespace zenk::crypto {
namespace {

// The parts are joined without a separator, but the label is a constant, so where `ad` begins is
// never ambiguous. Nonce and ciphertext are left to the GCM tag.
std::expected<SecretBytes, CryptoError> key_commitment(ByteView key, ByteView ad) {
  return hmac_parts(key, {as_bytes(kKeyCommitmentLabel), ad});
}

}  // namespace

std::expected<Sealed, CryptoError> seal_bytes(ByteView key, ByteView plaintext, ByteView ad) {
  if (key.size() != kSealKeyBytes) return std::unexpected(CryptoError::kBadLength);
  if (plaintext.size() > kGcmMaxInputBytes || ad.size() > kGcmMaxInputBytes) {
    return std::unexpected(CryptoError::kTooLarge);
  }
  Sealed sealed;
  sealed.nonce.resize(kSealNonceBytes);
  // GCM breaks down when a nonce repeats under one key, so without random bytes nothing is
  // encrypted.
  if (!fill_random(sealed.nonce)) return std::unexpected(CryptoError::kRandomFailed);

  auto ct = aes256_gcm_seal(key, sealed.nonce, plaintext, ad);
  if (!ct) return std::unexpected(ct.error());
  sealed.ct = std::move(*ct);

  auto commit = key_commitment(key, ad);
  if (!commit) return std::unexpected(commit.error());
  sealed.commit.assign(commit->span().begin(), commit->span().end());
  return sealed;
}

std::expected<SecretBytes, CryptoError> open_bytes(ByteView key, const Sealed& sealed,
                                                   ByteView ad) {
  constexpr auto kFail = CryptoError::kOpenFailed;
  if (key.size() != kSealKeyBytes || sealed.nonce.size() != kSealNonceBytes ||
      sealed.commit.size() != kSealCommitBytes) {
    return std::unexpected(kFail);
  }
  // The commitment goes first: a wrong key or wrong associated data is
  // refused before the cipher sees the ciphertext.
  auto expected_commit = key_commitment(key, ad);
  // A failure to compute the HMAC is reported like a mismatch.
  if (!expected_commit || !constant_time_equal(expected_commit->span(), sealed.commit)) {
    return std::unexpected(kFail);
  }
  // Exactly 16 bytes may pass: that is a tag alone, the sealed form of an empty plaintext.
  if (sealed.ct.size() < kSealTagBytes) return std::unexpected(kFail);
  auto plaintext = aes256_gcm_open(key, sealed.nonce, sealed.ct, ad);
  if (!plaintext) return std::unexpected(kFail);
  return plaintext;
}

std::expected<SecretBytes, CryptoError> open_key(ByteView key, const Sealed& sealed, ByteView ad) {
  auto plaintext = open_bytes(key, sealed, ad);
  if (!plaintext) return plaintext;
  // A wrong-sized plaintext is wiped by SecretBytes as it goes out of scope.
  if (plaintext->size() != kSealKeyBytes) return std::unexpected(CryptoError::kOpenFailed);
  return plaintext;
}

}  // namespace zenk::crypto
