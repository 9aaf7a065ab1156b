/*
 * Sorts OS error numbers into shortages of the process or system and everything else, and gives a
 * shortage its text. shortage_of() starts from an error number, memory_shortage() from a failed
 * allocation that has none; display_text() then reads the kind first and the number only where the
 * kind needs it.
 */
#include "update/integrity/resource_shortage.h"

#include <cerrno>

#include "common/platform/os_error.h"

namespace zenk::update {
namespace {

// The Windows codes by value: portable code includes no <windows.h>, and
// the platform layer hands its errors over as these numbers.
#if defined(_WIN32)
constexpr int kNotEnoughMemory = 8;          // ERROR_NOT_ENOUGH_MEMORY
constexpr int kOutOfMemory = 14;             // ERROR_OUTOFMEMORY
constexpr int kCommitmentLimit = 1455;       // ERROR_COMMITMENT_LIMIT
constexpr int kTooManyOpenFiles = 4;         // ERROR_TOO_MANY_OPEN_FILES
constexpr int kNoSystemResources = 1450;     // ERROR_NO_SYSTEM_RESOURCES
constexpr int kNonpagedResources = 1451;     // ERROR_NONPAGED_SYSTEM_RESOURCES
constexpr int kPagedResources = 1452;        // ERROR_PAGED_SYSTEM_RESOURCES
constexpr int kWorkingSetQuota = 1453;       // ERROR_WORKING_SET_QUOTA
constexpr int kPagefileQuota = 1454;         // ERROR_PAGEFILE_QUOTA
constexpr int kNotEnoughQuota = 1816;        // ERROR_NOT_ENOUGH_QUOTA
#endif

}  // namespace

std::string ResourceShortage::display_text() const {
  switch (kind) {
    case ShortageKind::kMemory:
      return "out of memory";
    case ShortageKind::kOpenFiles:
    case ShortageKind::kSystemResources:
      return platform::os_error_text(os_error);
  }
  // Reached only if kind holds a value outside the enumeration, since each enumerator returns
  // above.
  return "out of memory";
}

// Fills in the number that std::bad_alloc does not carry.
ResourceShortage memory_shortage() noexcept {
#if defined(_WIN32)
  return {ShortageKind::kMemory, kNotEnoughMemory};
#else
  return {ShortageKind::kMemory, ENOMEM};
#endif
}

std::optional<ResourceShortage> shortage_of(int os_error) noexcept {
  switch (os_error) {
#if defined(_WIN32)
    // Codes that share a kind keep their own number: 1455 gives kMemory with os_error 1455, which
    // is not equal to memory_shortage(), whose number is 8.
    case kNotEnoughMemory:
    case kOutOfMemory:
    case kCommitmentLimit:
      return ResourceShortage{ShortageKind::kMemory, os_error};
    case kTooManyOpenFiles:
      return ResourceShortage{ShortageKind::kOpenFiles, os_error};
    case kNoSystemResources:
    case kNonpagedResources:
    case kPagedResources:
    case kWorkingSetQuota:
    case kPagefileQuota:
    case kNotEnoughQuota:
      return ResourceShortage{ShortageKind::kSystemResources, os_error};
#else
    case ENOMEM:
      return ResourceShortage{ShortageKind::kMemory, os_error};
    case EMFILE:
    case ENFILE:
      return ResourceShortage{ShortageKind::kOpenFiles, os_error};
#endif
    // A resource error counts as a shortage only once it has a case above.
    default:
      return std::nullopt;
  }
}

}  // namespace zenk::update
