// Owning handles for libgcrypt contexts, one deleter per kind. The structs are
// only declared here so that public headers need not include <gcrypt.h>.
#ifndef ZENK_COMMON_CRYPTO_GCRYPT_HANDLES_H_
#define ZENK_COMMON_CRYPTO_GCRYPT_HANDLES_H_

#include <memory>

struct gcry_md_handle;
struct gcry_cipher_handle;
struct gcry_kdf_handle;

namespace zenk::crypto {

// Each closer releases its context; libgcrypt wipes key material and
// intermediate state as it does so.
struct MdCloser {
  void operator()(gcry_md_handle* h) const noexcept;
};
struct CipherCloser {
  void operator()(gcry_cipher_handle* h) const noexcept;
};
struct KdfCloser {
  void operator()(gcry_kdf_handle* h) const noexcept;
};

using MdHandle = std::unique_ptr<gcry_md_handle, MdCloser>;
using CipherHandle = std::unique_ptr<gcry_cipher_handle, CipherCloser>;
using KdfHandle = std::unique_ptr<gcry_kdf_handle, KdfCloser>;

}  // namespace zenk::crypto

#endif  // ZENK_COMMON_CRYPTO_GCRYPT_HANDLES_H_
