// Whether a file belongs to the user the program runs as.
#ifndef ZENK_COMMON_PLATFORM_FILE_OWNER_H_
#define ZENK_COMMON_PLATFORM_FILE_OWNER_H_

#include <string>

namespace zenk::platform {

// is_own_regular_file is true when `path` (UTF-8) names a regular file
// itself (a symbolic link is not followed) whose owner is the user the
// process runs as (POSIX: the effective user id; Windows: the owner SID of
// the file's security descriptor equals the process token's user). False on
// any failure.
[[nodiscard]] bool is_own_regular_file(const std::string& path) noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_FILE_OWNER_H_
