// Process environment.
#ifndef ZENK_COMMON_PLATFORM_ENV_H_
#define ZENK_COMMON_PLATFORM_ENV_H_

#include <optional>
#include <string>

namespace zenk::platform {

// The value of environment variable `name`, or nothing when it is not set.
// An empty value counts as set.
std::optional<std::string> get_env(const char* name);

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_ENV_H_
