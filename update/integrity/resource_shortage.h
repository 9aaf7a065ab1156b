// What the process ran out of while checking an installation: a fault of the
// moment, never of the installation, so it is never a report line.
#ifndef ZENK_UPDATE_INTEGRITY_RESOURCE_SHORTAGE_H_
#define ZENK_UPDATE_INTEGRITY_RESOURCE_SHORTAGE_H_

#include <cstdint>
#include <optional>
#include <string>

namespace zenk::update {

enum class ShortageKind : std::uint8_t {
  kMemory,           // an allocation, a mapping or the system's own memory
  kOpenFiles,        // the process's or the system's open files
  kSystemResources,  // another resource of the system (Windows kernel pools,
                     // quotas; a library that could not be set up for want
                     // of one)
};

// ResourceShortage is one shortage with the OS error code that told of it
// (for a failed allocation the system's "not enough memory" code).
struct ResourceShortage {
  ShortageKind kind = ShortageKind::kMemory;
  int os_error = 0;

  // display_text is "out of memory" for kMemory, otherwise the OS error
  // text of os_error ("Too many open files (os error 24)"). Allocates for
  // the OS error text; callers that have run out of memory use the first.
  std::string display_text() const;

  friend bool operator==(const ResourceShortage&, const ResourceShortage&) = default;
};

// The shortage of a failed allocation (std::bad_alloc).
ResourceShortage memory_shortage() noexcept;

// shortage_of returns the shortage that OS error `os_error` reports, or
// nothing for an error of the file or folder itself (absent, denied,
// locked by another process, not a regular file), which is the
// installation's. POSIX: ENOMEM; EMFILE, ENFILE. Windows:
// ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY, ERROR_COMMITMENT_LIMIT;
// ERROR_TOO_MANY_OPEN_FILES; ERROR_NO_SYSTEM_RESOURCES and the kernel pool
// and quota errors beside it, ERROR_NOT_ENOUGH_QUOTA.
std::optional<ResourceShortage> shortage_of(int os_error) noexcept;

}  // namespace zenk::update

#endif  // ZENK_UPDATE_INTEGRITY_RESOURCE_SHORTAGE_H_
