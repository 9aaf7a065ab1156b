#include "launcher/src/main/modes.h"

#include <cstdio>
#include <variant>

#include "common/platform/env.h"
#include "common/platform/executable_path.h"
#include "common/platform/file_operations.h"
#include "common/platform/os_error.h"
#include "common/platform/process.h"
#include "common/platform/self_delete.h"
#include "common/platform/show_error.h"
#include "common/platform/standard_streams.h"
#include "launcher/src/main/engine.h"
#include "launcher/src/main/install_check.h"
#include "launcher/src/main/launcher_names.h"
#include "launcher/src/main/pending_update.h"
#include "launcher/src/main/profile.h"
#include "launcher/src/main/update_attempts.h"
#include "launcher/src/main/update_worker.h"
#include "update/integrity/integrity_check.h"

namespace zenk::launcher {
namespace {

void show_error(std::string_view text) { platform::show_error(kCaption, text); }

bool has_relaunch_flag(const std::vector<std::string>& arguments) {
  for (const auto& argument : arguments) {
    if (argument == kRelaunchFlag) return true;
  }
  return false;
}

const std::string& argument_or_empty(const std::vector<std::string>& arguments, std::size_t i) {
  static const std::string kEmpty;
  return i < arguments.size() ? arguments[i] : kEmpty;
}

// Hands a staged update to the update worker; true when it was started. A
// release that has used up its attempts is not handed over again.
bool hand_over_update(const std::string& install_dir, bool repair) {
  const PendingOutcome pending = read_pending(install_dir, repair);
  const auto* update = std::get_if<PendingUpdate>(&pending);
  if (update == nullptr) return false;
  if (const auto folder = update_dir();
      !folder || attempts_made(*folder, update->fingerprint) >= kMostUpdateAttempts) {
    return false;
  }
  return start_update_worker(install_dir, 0, true);
}

// True when the update worker started this launcher; the mark goes, so that
// nothing the engine starts later inherits it.
bool started_after_update() {
  if (!platform::get_env(kAfterUpdateVariable)) return false;
  (void)platform::unset_env(kAfterUpdateVariable);
  return true;
}

int apply_update_mode(const std::string& install_dir, const std::vector<std::string>& arguments) {
  const std::uint32_t process_id = parse_process_id(argument_or_empty(arguments, 1));
  return start_update_worker(install_dir, process_id, has_relaunch_flag(arguments)) ? 0 : 1;
}

int update_worker_mode(const std::vector<std::string>& arguments) {
  const int exit_code = apply_update(argument_or_empty(arguments, 1),
                                     parse_process_id(argument_or_empty(arguments, 2)),
                                     has_relaunch_flag(arguments));
  // The worker is a temp copy; it removes itself after every outcome.
  if (const auto self = platform::executable_path()) (void)platform::start_self_delete(*self);
  return exit_code;
}

}  // namespace

int verify_mode(const std::string& install_dir) {
  // This mode never shows a message box, not even for a shortage.
  tell_shortages_by(ShortageNotice::kStandardError);
  const update::IntegrityReport report = installation_report(install_dir);
  // Each line ends in exactly one line feed, also where the C streams
  // would write a carriage return before it.
  platform::use_binary_standard_streams();
  for (const auto& line : report) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
  return report.empty() ? kExitOk : kExitDamaged;
}

int normal_start(const std::string& install_dir, const std::vector<std::string>& user_args) {
  const bool after_update = started_after_update();
  if (!platform::get_env(kEngineVariable)) {
    const update::IntegrityReport report = installation_report(install_dir);
    const auto profile = profile_dir();
    // No update is applied while the engine runs, nor again right after an
    // attempt: what that attempt left is what this start meets.
    const bool may_update = !after_update && !(profile && profile_in_use(*profile));
    if (!report.empty()) {
      if (may_update && hand_over_update(install_dir, true)) return kExitOk;
      show_error(update::integrity_failure_text(report));
      return kExitDamaged;
    }
    if (may_update && hand_over_update(install_dir, false)) return kExitOk;
  }

  const auto engine = resolve_engine(install_dir);
  if (!engine) {
    show_error(engine_missing_message(install_dir));
    return kExitNoEngineOrProfile;
  }
  const auto profile = profile_dir();
  if (!profile) {
    show_error(kLocalAppDataMissing);
    return kExitNoEngineOrProfile;
  }
  if (auto created = platform::create_folders(*profile); !created) {
    show_error(*profile + ": " + platform::os_error_text(created.error()));
    return kExitNoEngineOrProfile;
  }

  std::vector<std::string> engine_args = {std::string(kProfileArgument), *profile};
  for (auto& argument : filter_engine_args(user_args)) engine_args.push_back(std::move(argument));
  if (auto started = platform::Process::start(*engine, engine_args); !started) {
    show_error(*engine + ": " + platform::os_error_text(started.error()));
    return kExitEngineNotStarted;
  }
  return kExitOk;
}

int run_launcher(const std::vector<std::string>& arguments) {
  const std::string install_dir = installation_folder();
  const std::string& mode = argument_or_empty(arguments, 0);
  if (mode == kVerifyInstallMode) return verify_mode(install_dir);
  if (mode == kApplyUpdateMode) return apply_update_mode(install_dir, arguments);
  if (mode == kApplyUpdateRunMode) return update_worker_mode(arguments);
  return normal_start(install_dir, arguments);
}

}  // namespace zenk::launcher
