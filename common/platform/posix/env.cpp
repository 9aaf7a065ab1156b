/*
 * Wraps the C environment calls, copying each value read so that later changes to the environment
 * cannot alter it.
 */
#include "common/platform/env.h"

#include <stdlib.h>

namespace zenk::platform {

std::optional<std::string> get_env(const char* name) {
  const char* value = getenv(name);
  // A variable set to an empty value still yields a string; nullopt means unset.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool set_env(const char* name, const std::string& value) {
  return ::setenv(name, value.c_str(), 1) == 0;
}

bool unset_env(const char* name) { return ::unsetenv(name) == 0; }

}  // namespace zenk::platform
