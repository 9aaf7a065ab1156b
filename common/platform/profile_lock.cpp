// The members of HeldLock that are the same on every system; posix/ and
// win32/ open and release the handle.
#include "common/platform/profile_lock.h"

#include <utility>

namespace zenk::platform {

HeldLock::HeldLock(HeldLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

}  // namespace zenk::platform
