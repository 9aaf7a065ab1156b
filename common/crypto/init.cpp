#include "common/crypto/init.h"

#include <gcrypt.h>
#if ZENK_WITH_SODIUM
#include <sodium.h>
#endif

#include <mutex>

#include "common/platform/library_pin.h"

namespace zenk::crypto {
namespace {

bool initialise_gcrypt() noexcept {
  // Another component of the process may have finished the set-up already;
  // then only the version check remains ours to do.
  if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
    return gcry_check_version(GCRYPT_VERSION) != nullptr;
  }
  // The run-time library must be at least the version we were compiled
  // against; gcry_check_version also runs libgcrypt's own initialisation.
  if (gcry_check_version(GCRYPT_VERSION) == nullptr) return false;
  // We never ask libgcrypt for secure memory: keys live in SecretBytes, and
  // libgcrypt wipes its own hash and cipher contexts when they are closed.
  // Disabling the pool avoids its mlock requirements and warnings.
  if (gcry_control(GCRYCTL_DISABLE_SECMEM, 0) != 0) return false;
  if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0) != 0) return false;
  // libgcrypt never releases what it set up; should the vault library be
  // unloaded, libgcrypt stays with its state rather than losing it.
  platform::keep_library_loaded(reinterpret_cast<const void*>(&gcry_check_version));
  return true;
}

bool initialise_all() noexcept {
#if ZENK_WITH_SODIUM
  // sodium_init returns 1 when it has already run, -1 on failure.
  if (sodium_init() < 0) return false;
#endif
  return initialise_gcrypt();
}

}  // namespace

std::expected<void, CryptoError> initialise_crypto() noexcept {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = initialise_all(); });
  if (!ready) return std::unexpected(CryptoError::kInitFailed);
  return {};
}

}  // namespace zenk::crypto
