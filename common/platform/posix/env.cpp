#include "common/platform/env.h"

#include <stdlib.h>

namespace zenk::platform {

std::optional<std::string> get_env(const char* name) {
  const char* value = getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace zenk::platform
