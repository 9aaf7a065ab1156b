// The path of the running program.
#ifndef ZENK_COMMON_PLATFORM_EXECUTABLE_PATH_H_
#define ZENK_COMMON_PLATFORM_EXECUTABLE_PATH_H_

#include <optional>
#include <string>

namespace zenk::platform {

// The full path of the running executable, or nothing when the system
// cannot tell.
std::optional<std::string> executable_path();

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_EXECUTABLE_PATH_H_
