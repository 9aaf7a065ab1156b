/*
 * Derives the profile and update folders from environment variables, read afresh at each call, and
 * asks the platform whether the profile's lock file is held. The profile override does not move
 * the update folder.
 */
#include "launcher/src/main/profile.h"

#include "common/platform/env.h"
#include "common/platform/path.h"
#include "common/platform/profile_lock.h"
#include "launcher/src/main/launcher_names.h"

namespace zenk::launcher {

std::optional<std::string> profile_dir() {
  // The override is looked up first, so it works without LOCALAPPDATA too.
  if (auto profile = platform::get_env(kProfileVariable)) return profile;
  const auto local = platform::get_env(kLocalAppDataVariable);
  if (!local) return std::nullopt;
  return platform::join_path(platform::join_path(*local, kProfileParent), kProfileFolder);
}

bool profile_in_use(const std::string& profile) {
  return platform::lock_file_in_use(platform::join_path(profile, kProfileLockName));
}

std::optional<std::string> update_dir() {
  const auto local = platform::get_env(kLocalAppDataVariable);
  if (!local) return std::nullopt;
  return platform::join_path(platform::join_path(*local, kUpdateParent), kUpdateFolder);
}

}  // namespace zenk::launcher
