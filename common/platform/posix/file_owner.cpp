/*
 * Tests type and owner on one lstat result, so a symbolic link fails whatever it points to.
 */
#include "common/platform/file_owner.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zenk::platform {

bool is_own_regular_file(const std::string& path) noexcept {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace zenk::platform
