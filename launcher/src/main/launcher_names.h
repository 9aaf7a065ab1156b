// The fixed names, paths and texts of the launcher.
#ifndef ZENK_LAUNCHER_SRC_MAIN_LAUNCHER_NAMES_H_
#define ZENK_LAUNCHER_SRC_MAIN_LAUNCHER_NAMES_H_

#include <array>
#include <string>
#include <string_view>

#include "common/platform/path.h"

namespace zenk::launcher {

// Command-line modes, compared byte for byte with the first argument only.
inline constexpr std::string_view kVerifyInstallMode = "--zenk-verify-install";
inline constexpr std::string_view kApplyUpdateMode = "--zenk-apply-update";
inline constexpr std::string_view kApplyUpdateRunMode = "--zenk-apply-update-run";
inline constexpr std::string_view kRelaunchFlag = "--relaunch";

// Environment variables.
inline constexpr const char* kEngineVariable = "ZENK_ENGINE";
inline constexpr const char* kProfileVariable = "ZENK_PROFILE";
inline constexpr const char* kLocalAppDataVariable = "LOCALAPPDATA";
// Set by the update worker for the launcher it starts again, and removed by
// that launcher before it starts the engine: that start makes no update
// attempt of its own, so one start by the user costs at most one attempt.
inline constexpr const char* kAfterUpdateVariable = "ZENK_AFTER_UPDATE";

// The engine's own names stay as they are on every platform.
inline constexpr std::string_view kEngineFolder = "engine";
inline constexpr std::array<std::string_view, 2> kEngineCandidates = {"zenk.exe", "quorvex.exe"};
inline constexpr std::string_view kProfileArgument = "-profile";
inline constexpr std::string_view kProfileLockName = "parent.lock";
// The default profile folder below the local application data folder.
inline constexpr std::string_view kProfileParent = "ZenkBrowser";
inline constexpr std::string_view kProfileFolder = "Profile";
// The update folder below the local application data folder.
inline constexpr std::string_view kUpdateParent = "Zenk Browser";
inline constexpr std::string_view kUpdateFolder = "Update";
inline constexpr std::string_view kPendingName = "pending.json";
inline constexpr std::string_view kResultName = "result.json";
inline constexpr std::string_view kInstallLogName = "install.log";

// Our own programs carry the platform's executable suffix.
inline std::string launcher_file_name() {
  return std::string("zenk-browser") + std::string(platform::kExecutableSuffix);
}
inline constexpr std::string_view kUpdateWorkerPrefix = "zenk-updater-";

// The caption of every message.
inline constexpr std::string_view kCaption = "Zenk Browser";
inline constexpr std::string_view kLocalAppDataMissing = "LOCALAPPDATA is not set";

// Exit codes of the verification mode and the normal start.
enum ExitCode : int {
  kExitOk = 0,
  kExitEngineNotStarted = 1,
  kExitNoEngineOrProfile = 2,
  kExitDamaged = 3,
};

}  // namespace zenk::launcher

#endif  // ZENK_LAUNCHER_SRC_MAIN_LAUNCHER_NAMES_H_
