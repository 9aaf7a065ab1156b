#include "common/crypto/ed25519_sign.h"

#if ZENK_WITH_SODIUM
#include <sodium.h>
#else
#include <gcrypt.h>

#include <algorithm>
#include <memory>
#endif

#include "common/crypto/init.h"

namespace zenk::crypto {

#if ZENK_WITH_SODIUM

static_assert(kEd25519SeedBytes == crypto_sign_SEEDBYTES);
static_assert(kEd25519SecretKeyBytes == crypto_sign_SECRETKEYBYTES);

std::expected<Ed25519KeyPair, CryptoError> ed25519_keypair_from_seed(ByteView seed) {
  if (seed.size() != kEd25519SeedBytes) return std::unexpected(CryptoError::kBadLength);
  if (auto ready = initialise_crypto(); !ready) return std::unexpected(ready.error());
  Ed25519KeyPair pair;
  pair.secret_key = SecretBytes(kEd25519SecretKeyBytes);
  if (crypto_sign_seed_keypair(pair.public_key.data(), pair.secret_key.data(), seed.data()) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  return pair;
}

#else  // libgcrypt

// Signing (RFC 8032, deterministic) through libgcrypt's EdDSA. Only the
// owner's tool and the tests sign, with keys they made themselves; the
// product verifies with its own strict rule (ed25519_gcrypt.cpp), never
// with libgcrypt's EdDSA verification. The seed passes through libgcrypt's
// S-expressions, which are not wiped when released: a signing tool's key
// file is on disk anyway, and the product never signs. An S-expression
// holds at most 65,535 bytes in one value (libgcrypt stops the process
// beyond that), so longer messages are refused (kTooLarge) here.
namespace {

constexpr std::size_t kMaxSignedBytes = 65'000;

struct SexpCloser {
  void operator()(gcry_sexp* s) const noexcept { gcry_sexp_release(s); }
};
using Sexp = std::unique_ptr<gcry_sexp, SexpCloser>;
struct ContextCloser {
  void operator()(gcry_context* c) const noexcept { gcry_ctx_release(c); }
};
struct MpiCloser {
  void operator()(gcry_mpi* m) const noexcept { gcry_mpi_release(m); }
};

// The 32 bytes that libgcrypt keeps for the EdDSA value `name` of a
// signature ("r" or "s"), little-endian as RFC 8032 writes them.
bool copy_signature_part(gcry_sexp_t signature, const char* name, std::uint8_t* out) noexcept {
  const Sexp part(gcry_sexp_find_token(signature, name, 0));
  if (!part) return false;
  std::size_t length = 0;
  const char* data = gcry_sexp_nth_data(part.get(), 1, &length);
  if (data == nullptr || length != 32) return false;
  std::copy_n(reinterpret_cast<const std::uint8_t*>(data), 32, out);
  return true;
}

}  // namespace

std::expected<Ed25519KeyPair, CryptoError> ed25519_keypair_from_seed(ByteView seed) {
  if (seed.size() != kEd25519SeedBytes) return std::unexpected(CryptoError::kBadLength);
  if (auto ready = initialise_crypto(); !ready) return std::unexpected(ready.error());
  gcry_sexp_t raw_key = nullptr;
  if (gcry_sexp_build(&raw_key, nullptr, "(private-key(ecc(curve Ed25519)(flags eddsa)(d %b)))",
                      static_cast<int>(seed.size()), seed.data()) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  const Sexp key(raw_key);
  gcry_ctx_t raw_context = nullptr;
  if (gcry_mpi_ec_new(&raw_context, key.get(), nullptr) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  const std::unique_ptr<gcry_context, ContextCloser> context(raw_context);
  // "q@eddsa": the public key in its 32-byte encoding, computed from d.
  const std::unique_ptr<gcry_mpi, MpiCloser> q(gcry_mpi_ec_get_mpi("q@eddsa", context.get(), 1));
  unsigned int bits = 0;
  const void* encoded = q ? gcry_mpi_get_opaque(q.get(), &bits) : nullptr;
  if (encoded == nullptr || bits != 8 * kEd25519PublicKeyBytes) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  Ed25519KeyPair pair;
  std::copy_n(static_cast<const std::uint8_t*>(encoded), kEd25519PublicKeyBytes,
              pair.public_key.begin());
  pair.secret_key = SecretBytes(kEd25519SecretKeyBytes);
  std::copy(seed.begin(), seed.end(), pair.secret_key.data());
  std::copy(pair.public_key.begin(), pair.public_key.end(),
            pair.secret_key.data() + kEd25519SeedBytes);
  return pair;
}

std::expected<std::array<std::uint8_t, kEd25519SignatureBytes>, CryptoError> ed25519_sign(
    ByteView secret_key, ByteView message) {
  if (secret_key.size() != kEd25519SecretKeyBytes) return std::unexpected(CryptoError::kBadLength);
  if (message.size() > kMaxSignedBytes) return std::unexpected(CryptoError::kTooLarge);
  if (auto ready = initialise_crypto(); !ready) return std::unexpected(ready.error());
  gcry_sexp_t raw_key = nullptr;
  if (gcry_sexp_build(&raw_key, nullptr,
                      "(private-key(ecc(curve Ed25519)(flags eddsa)(d %b)(q %b)))",
                      static_cast<int>(kEd25519SeedBytes), secret_key.data(),
                      static_cast<int>(kEd25519PublicKeyBytes),
                      secret_key.data() + kEd25519SeedBytes) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  const Sexp key(raw_key);
  static constexpr unsigned char kEmpty = 0;
  gcry_sexp_t raw_data = nullptr;
  if (gcry_sexp_build(&raw_data, nullptr, "(data(flags eddsa)(hash-algo sha512)(value %b))",
                      static_cast<int>(message.size()),
                      message.empty() ? &kEmpty : message.data()) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  const Sexp data(raw_data);
  gcry_sexp_t raw_signature = nullptr;
  if (gcry_pk_sign(&raw_signature, data.get(), key.get()) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  const Sexp signature(raw_signature);
  std::array<std::uint8_t, kEd25519SignatureBytes> sig{};
  if (!copy_signature_part(signature.get(), "r", sig.data()) ||
      !copy_signature_part(signature.get(), "s", sig.data() + 32)) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  return sig;
}

#endif

std::expected<Ed25519KeyPair, CryptoError> ed25519_generate_keypair() {
  // The seed comes from our own random source rather than crypto_sign_keypair,
  // because libsodium aborts the process when its generator fails.
  SecretBytes seed(kEd25519SeedBytes);
  if (!fill_random(seed.span())) return std::unexpected(CryptoError::kRandomFailed);
  return ed25519_keypair_from_seed(seed.span());
}

#if ZENK_WITH_SODIUM
std::expected<std::array<std::uint8_t, kEd25519SignatureBytes>, CryptoError> ed25519_sign(
    ByteView secret_key, ByteView message) {
  if (secret_key.size() != kEd25519SecretKeyBytes) return std::unexpected(CryptoError::kBadLength);
  if (auto ready = initialise_crypto(); !ready) return std::unexpected(ready.error());
  std::array<std::uint8_t, kEd25519SignatureBytes> sig{};
  static constexpr unsigned char kEmpty = 0;
  const unsigned char* msg = message.empty() ? &kEmpty : message.data();
  if (crypto_sign_detached(sig.data(), nullptr, msg, message.size(), secret_key.data()) != 0) {
    return std::unexpected(CryptoError::kBackendFailed);
  }
  return sig;
}
#endif

}  // namespace zenk::crypto
