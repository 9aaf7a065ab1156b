/*
 * Hands each libgcrypt context to its matching close function when the owning handle lets go; an
 * empty handle makes no call.
 */
#include "common/crypto/gcrypt_handles.h"

#include <gcrypt.h>

namespace zenk::crypto {

void MdCloser::operator()(gcry_md_handle* h) const noexcept { gcry_md_close(h); }
void CipherCloser::operator()(gcry_cipher_handle* h) const noexcept { gcry_cipher_close(h); }
void KdfCloser::operator()(gcry_kdf_handle* h) const noexcept { gcry_kdf_close(h); }

}  // namespace zenk::crypto
