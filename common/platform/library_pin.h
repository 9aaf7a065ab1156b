// Keeping a shared library in memory for the rest of the process.
#ifndef ZENK_COMMON_PLATFORM_LIBRARY_PIN_H_
#define ZENK_COMMON_PLATFORM_LIBRARY_PIN_H_

namespace zenk::platform {

// keep_library_loaded makes the shared library that holds `address` (a
// function of it) stay loaded until the process ends, even after every
// library that loaded it has been unloaded. For a library that keeps
// process-wide state it never releases: unloading it would lose the state's
// memory, and loading it again would set it all up anew. Does nothing for
// code linked into the calling module itself (Windows: libgcrypt is linked
// into the vault library there). Failures are ignored.
void keep_library_loaded(const void* address) noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_LIBRARY_PIN_H_
