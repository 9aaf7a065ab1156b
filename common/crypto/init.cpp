#include "common/crypto/init.h"

#include <gcrypt.h>
#if ZENK_WITH_SODIUM
#include <sodium.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <mutex>

#include "common/crypto/failure_seam.h"
#include "common/crypto/fatal_error.h"
#include "common/platform/file.h"
#include "common/platform/library_pin.h"

namespace zenk::crypto {
namespace {

// Set once, by the one run of initialise_all.
int g_setup_os_error = 0;

// The error with which libgcrypt's read of its FIPS flag file would fail
// and abort, or 0 when that read would succeed or fail harmlessly.
int fips_flag_unreadable() noexcept {
#if defined(_WIN32)
  // No such file to read there, and libgcrypt does not insist.
  return 0;
#else
  try {
    const auto file = platform::ReadOnlyFile::open("/proc/sys/crypto/fips_enabled");
    if (file) return 0;
    const int error = file.error();
    // libgcrypt goes on without the file when it is absent or denied; it
    // reads any file, not only a regular one.
    if (error == ENOENT || error == EACCES || error == platform::kNotARegularFile) return 0;
    return error;
  } catch (...) {
    // The path's own copy: memory has run out, and libgcrypt's read needs
    // some too.
    return ENOMEM;
  }
#endif
}

// Ends the program the program's own way instead of by libgcrypt's abort.
// The abort that this is for comes from libgcrypt's own call of abort() on
// the thread that initialises it, at a known point, not from a signal of
// another's: the end function may run there.
extern "C" void end_program_instead_of_abort(int) { program_end()(); }

// Discards libgcrypt's log lines: the one it writes before that abort
// would stand beside the program's own message.
void discard_log_line(void*, int, const char*, va_list) {}

// AbortEndsProgram turns libgcrypt's abort during its initialisation into
// the program's own end, for a program that has set one
// (end_program_on_fatal_error); a library leaves the process alone. The
// abort comes when reading /proc/sys/crypto/fips_enabled fails other than
// for the file's absence: fips_flag_unreadable catches what it can before,
// but the read's own allocation can still fail.
class AbortEndsProgram {
 public:
  AbortEndsProgram() noexcept : armed_(program_end() != nullptr) {
    if (!armed_) return;
    gcry_set_log_handler(&discard_log_line, nullptr);
    previous_ = std::signal(SIGABRT, &end_program_instead_of_abort);
  }
  ~AbortEndsProgram() {
    if (!armed_) return;
    std::signal(SIGABRT, previous_ == SIG_ERR ? SIG_DFL : previous_);
    gcry_set_log_handler(nullptr, nullptr);
  }
  AbortEndsProgram(const AbortEndsProgram&) = delete;
  AbortEndsProgram& operator=(const AbortEndsProgram&) = delete;

 private:
  const bool armed_;
  void (*previous_)(int) = SIG_DFL;
};

bool initialise_gcrypt() noexcept {
  // Another component of the process may have finished the set-up already;
  // then only the version check remains ours to do.
  if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
    return gcry_check_version(GCRYPT_VERSION) != nullptr;
  }
  // The run-time library must be at least the version we were compiled
  // against; gcry_check_version also runs libgcrypt's own initialisation.
  {
    const AbortEndsProgram guard;
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) return false;
  }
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
  g_setup_os_error = fips_flag_unreadable();
  if (g_setup_os_error != 0) return false;
  return initialise_gcrypt();
}

}  // namespace

std::expected<void, CryptoError> initialise_crypto() noexcept {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = initialise_all(); });
  if (!ready || crypto_step_fails(CryptoStep::kSetUp)) return std::unexpected(CryptoError::kInitFailed);
  return {};
}

int crypto_setup_os_error() noexcept {
  (void)initialise_crypto();
  return g_setup_os_error;
}

}  // namespace zenk::crypto
