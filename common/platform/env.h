// Process environment.
#ifndef ZENK_COMMON_PLATFORM_ENV_H_
#define ZENK_COMMON_PLATFORM_ENV_H_

#include <optional>
#include <string>

namespace zenk::platform {

// The value of environment variable `name`, or nothing when it is not set.
// An empty value counts as set.
std::optional<std::string> get_env(const char* name);

// set_env sets environment variable `name` to `value` (an empty value
// included) for this process and the programs it starts afterwards;
// unset_env removes it. Both return whether the system took the change. Not
// safe while other threads read or change the environment: for test set-up
// and for a program's own single-threaded steps.
bool set_env(const char* name, const std::string& value);
bool unset_env(const char* name);

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_ENV_H_
