// The lock that a running browser engine holds on its profile's "parent.lock".
#ifndef ZENK_COMMON_PLATFORM_PROFILE_LOCK_H_
#define ZENK_COMMON_PLATFORM_PROFILE_LOCK_H_

#include <expected>
#include <string>

namespace zenk::platform {

// lock_file_in_use is true when another process holds the lock file at
// `path` the way a running engine does. A file that does not exist (or whose
// metadata cannot be read) is not in use. On Windows the engine holds the
// file open without sharing, so a shared open fails; on POSIX it holds an
// exclusive fcntl lock on the whole file, so the test asks (F_GETLK, without
// taking a lock itself) whether a conflicting lock exists. A file that
// exists but cannot be opened counts as in use, as a failed open does on
// Windows.
bool lock_file_in_use(const std::string& path) noexcept;

// HeldLock holds the lock file at a path the way the engine does, until it
// dies. For test programs that stand in for the engine. Move-only.
class HeldLock {
 public:
  // acquire creates the file if needed and takes the lock without waiting;
  // an OS error code when it is held elsewhere or cannot be opened.
  [[nodiscard]] static std::expected<HeldLock, int> acquire(const std::string& path) noexcept;

  HeldLock(HeldLock&& other) noexcept;
  HeldLock& operator=(HeldLock&&) = delete;
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock();

 private:
  explicit HeldLock(int handle) noexcept : handle_(handle) {}
  int handle_ = -1;
};

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_PROFILE_LOCK_H_
