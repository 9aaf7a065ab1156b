/*
 * Locates the engine executable and strips profile choices from the user's arguments.
 * resolve_engine and engine_missing_message build their paths from the same folder and candidate
 * list, so the message names the first default the search tries. Filtering is independent of that
 * search and compares arguments by their argument_key. No state is kept between calls.
 */
#include "launcher/src/main/engine.h"

#include "common/codec/ascii_case.h"
#include "common/platform/env.h"
#include "common/platform/executable_path.h"
#include "common/platform/file_status.h"
#include "common/platform/path.h"
#include "launcher/src/main/launcher_names.h"

namespace zenk::launcher {
namespace {

// Lower-cases first, then cuts the leading dashes, so "--Profile" gives "profile". An empty or
// all-dash argument gives an empty key, which matches no filter and is passed on.
std::string argument_key(const std::string& argument) {
  const std::string key = codec::ascii_lower(argument);
  const auto first = key.find_first_not_of('-');
  return first == std::string::npos ? std::string() : key.substr(first);
}

}  // namespace

std::string installation_folder() {
  const auto self = platform::executable_path();
  if (!self) return ".";
  return platform::parent_folder(*self);
}

std::optional<std::string> resolve_engine(const std::string& install_dir) {
  if (auto named = platform::get_env(kEngineVariable)) {
    if (platform::is_existing_file(*named)) return named;
    return std::nullopt;
  }
  const std::string folder = platform::join_path(install_dir, kEngineFolder);
  for (const auto name : kEngineCandidates) {
    std::string candidate = platform::join_path(folder, name);
    if (platform::is_existing_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string engine_missing_message(const std::string& install_dir) {
  return "محرك Zenk Browser غير موجود.\nThe Zenk Browser engine is missing:\n" +
         platform::join_path(platform::join_path(install_dir, kEngineFolder),
                             kEngineCandidates[0]);
}

std::vector<std::string> filter_engine_args(const std::vector<std::string>& user_args) {
  std::vector<std::string> passed;
  bool skip = false;
  for (const auto& argument : user_args) {
    // The value is dropped unread, so "-P -profilemanager x" leaves only "x". A final "-P" has no
    // value to drop.
    if (skip) {
      skip = false;
      continue;
    }
    const std::string key = argument_key(argument);
    if (key == "p" || key == "profile") {
      skip = true;
      continue;
    }
    if (key == "profilemanager") continue;
    passed.push_back(argument);
  }
  return passed;
}

}  // namespace zenk::launcher
