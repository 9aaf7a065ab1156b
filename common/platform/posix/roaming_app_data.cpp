#include "common/platform/roaming_app_data.h"

#include "common/platform/env.h"
#include "common/platform/path.h"

namespace zenk::platform {

std::optional<std::string> roaming_app_data_folder() {
  if (auto config = get_env("XDG_CONFIG_HOME"); config && config->starts_with('/')) {
    return config;
  }
  if (auto home = get_env("HOME"); home && home->starts_with('/')) {
    return join_path(*home, ".config");
  }
  return std::nullopt;
}

}  // namespace zenk::platform
