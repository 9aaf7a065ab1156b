/*
 * Installs a staged update from a temporary copy of the launcher, so that the installer can
 * replace the launcher in the installation folder. start_update_worker makes and starts that copy,
 * which then runs apply_update. This waits for the caller and the engine, proves the staged
 * release again, and lets attempt_update run the installer, a second time if the first run does
 * not confirm. Outcomes of a refusal or an attempt go to the result file, and a requested relaunch
 * comes last.
 */
#include "launcher/src/main/update_worker.h"

#include <algorithm>
#include <thread>
#include <variant>

#include "common/codec/decimal.h"
#include "common/json/value.h"
#include "common/json/writer.h"
#include "common/platform/clock.h"
#include "common/platform/env.h"
#include "common/platform/executable_path.h"
#include "common/platform/file_operations.h"
#include "common/platform/file_owner.h"
#include "common/platform/folder_listing.h"
#include "common/platform/os_error.h"
#include "common/platform/path.h"
#include "common/platform/process.h"
#include "common/platform/temp_file_names.h"
#include "common/platform/temp_folder.h"
#include "common/platform/whole_file.h"
#include "launcher/src/main/install_check.h"
#include "launcher/src/main/launcher_names.h"
#include "launcher/src/main/lower_case.h"
#include "launcher/src/main/pending_update.h"
#include "launcher/src/main/profile.h"
#include "launcher/src/main/update_attempts.h"
#include "update/integrity/integrity_check.h"

namespace zenk::launcher {
namespace {

// True for "zenk-updater-" + 1 to 10 digits + the program suffix, exactly.
bool is_worker_copy_name(std::string_view name) {
  if (!name.starts_with(kUpdateWorkerPrefix) || !name.ends_with(platform::kExecutableSuffix)) {
    return false;
  }
  name.remove_prefix(kUpdateWorkerPrefix.size());
  name.remove_suffix(platform::kExecutableSuffix.size());
  // Ten digits are enough for the largest 32-bit process id, 4294967295.
  return !name.empty() && name.size() <= 10 &&
         name.find_first_not_of("0123456789") == std::string_view::npos;
}

// The last component of `path` ("\" and "/" both separate).
std::string_view file_name_of(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

// One leading plus sign is skipped, so "+42" gives 42. Text that is no decimal number and values
// above 4294967295 give 0, the value hand_over_update also passes when it names no process to wait
// for.
std::uint32_t parse_process_id(std::string_view text) noexcept {
  if (text.starts_with('+')) text.remove_prefix(1);
  const std::optional<std::uint64_t> value = codec::parse_decimal(text);
  if (!value || *value > 0xFFFF'FFFFull) return 0;
  return static_cast<std::uint32_t>(*value);
}

bool start_update_worker(const std::string& install_dir, std::uint32_t process_id,
                         bool relaunch) {
  const auto self = platform::executable_path();
  if (!self) return false;
  // The process id in the name keeps launchers running side by side from writing to the same copy.
  // The name must keep the form that is_worker_copy_name accepts, or remove_stale_worker_copies
  // will not find the file later.
  const std::string worker = platform::join_path(
      platform::temp_folder(), std::string(kUpdateWorkerPrefix) +
                                   std::to_string(platform::current_process_id()) +
                                   std::string(platform::kExecutableSuffix));
  if (!platform::copy_file(*self, worker)) return false;
  std::vector<std::string> arguments = {std::string(kApplyUpdateRunMode), install_dir,
                                        std::to_string(process_id)};
  if (relaunch) arguments.emplace_back(kRelaunchFlag);
  // True means only that the worker was started; its outcome is not awaited here.
  return platform::Process::start(worker, arguments).has_value();
}

void remove_stale_worker_copies(const std::string& temp_folder) {
  const auto entries = platform::list_folder(temp_folder);
  if (!entries) return;
  // Running programs are matched by file name alone, without their folder and in lower case. A
  // program of the same name running from elsewhere therefore also keeps a copy from being
  // deleted.
  std::vector<std::string> in_use;
  for (auto& process : platform::running_processes()) {
    in_use.emplace_back(lower_case(std::string(file_name_of(process.path))));
  }
  for (const auto& entry : *entries) {
    if (entry.kind != platform::EntryKind::kOther) continue;
    // A copy cut short by a kill leaves its partial file beside the name.
    if (const auto partial = platform::parse_temp_file_name(entry.name);
        partial && partial->kind == platform::TempFileKind::kCopy &&
        is_worker_copy_name(partial->target)) {
      platform::remove_stale_temp_files(
          platform::join_path(temp_folder, std::string(partial->target)), partial->kind);
      continue;
    }
    if (!is_worker_copy_name(entry.name)) continue;
    if (std::find(in_use.begin(), in_use.end(), lower_case(entry.name)) != in_use.end()) continue;
    const std::string path = platform::join_path(temp_folder, entry.name);
    // A temporary folder can be shared between users, so a matching name is not enough: the file
    // must also be a regular one of this user.
    if (platform::is_own_regular_file(path)) (void)platform::delete_file(path);
  }
}

// The installer runs without questions and is told the folder being updated, not left to choose
// one. Both runs of an attempt name the same log file.
std::vector<std::string> installer_arguments(const std::string& install_dir,
                                             const std::string& update_folder) {
  return {"/VERYSILENT",
          "/SUPPRESSMSGBOXES",
          "/NORESTART",
          "/CURRENTUSER",
          "/CLOSEAPPLICATIONS",
          "/DIR=" + install_dir,
          "/LOG=" + platform::join_path(update_folder, kInstallLogName)};
}

// The error side means that the installer could not be started or waited for. An installer that
// ran and failed is a value, its non-zero exit code, and attempt_update reports the two cases
// differently.
std::expected<std::uint32_t, int> run_installer(const std::string& installer,
                                                const std::string& install_dir,
                                                const std::string& update_folder) {
  auto process =
      platform::Process::start(installer, installer_arguments(install_dir, update_folder));
  if (!process) return std::unexpected(process.error());
  if (auto ended = process->wait(); !ended) return std::unexpected(ended.error());
  return process->exit_code();
}

// Exit code 0 alone proves nothing here: the installed version must also equal the release's text
// exactly, and the files must be intact. The full file check comes last, after the cheaper tests.
bool install_succeeded(const std::expected<std::uint32_t, int>& result,
                       const std::string& install_dir, const std::string& version) {
  if (!result || *result != 0) return false;
  if (installed_version(install_dir) != version) return false;
  return installation_intact(install_dir);
}

void write_result(const std::string& update_folder, bool ok, std::string_view error) {
  const std::string path = platform::join_path(update_folder, kResultName);
  // Set only by a write that succeeded, so an exception and a failed write both lead to the
  // deletion below.
  bool written = false;
  try {
    json::Value result = json::Value::object();
    result.set("at", json::Value::number(platform::unix_now()));
    result.set("error", json::Value::string(error));
    result.set("ok", json::Value::boolean(ok));
    const json::String text = json::to_text(result, json::MemberOrder::kAsInserted);
    written = platform::write_whole_file(path, text).has_value();
  } catch (...) {
    // Out of memory: handled as a write that failed.
  }
  // An earlier outcome must not stand for this one: on a full disk the
  // browser side then finds no result rather than an old success.
  if (!written) (void)platform::delete_file(path);
}

void wait_for_engine_exit(const std::string& install_dir, std::chrono::milliseconds limit) {
  std::string prefix = platform::join_path(install_dir, kEngineFolder);
  // The closing separator keeps the prefix to the folder itself: without it, a program in a
  // neighbouring "engine-old" would count as the engine.
  if (!prefix.ends_with(platform::kPathSeparator)) prefix += platform::kPathSeparator;
  prefix = lower_case(prefix);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    bool engine_running = false;
    for (const auto& image : platform::process_image_paths()) {
      if (lower_case(image).starts_with(prefix)) {
        engine_running = true;
        break;
      }
    }
    // The processes are looked at before the deadline, so even a limit of zero gets one look. The
    // caller is not told which of the two ended the wait and goes on either way.
    if (!engine_running || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(kEnginePollInterval);
  }
}

int attempt_update(const PendingUpdate& update, const std::string& install_dir,
                   const std::string& folder) {
  // The attempt is counted before the installer runs, so an attempt cut
  // short by a crash or a kill counts too.
  const std::uint64_t made = attempts_made(folder, update.fingerprint);
  // With a limit of 3, counts of 0, 1 and 2 go on and are stored as 1, 2 and 3; the next call
  // stops here without running the installer.
  if (made >= kMostUpdateAttempts) {
    write_result(folder, false, kAttemptsUsedUp);
    return kWorkerFailed;
  }
  // If the count cannot be stored, the installer must not run: uncounted attempts could repeat at
  // every start.
  if (auto recorded = record_attempts(folder, update.fingerprint, made + 1); !recorded) {
    write_result(folder, false,
                 std::string(kAttemptsName) + ": " + platform::os_error_text(recorded.error()));
    return kWorkerFailed;
  }

  auto result = run_installer(update.installer, install_dir, folder);
  // An engine still running can hold files the installer has to replace, so the second run waits
  // for it again. Both runs belong to one counted attempt.
  if (!install_succeeded(result, install_dir, update.version)) {
    wait_for_engine_exit(install_dir, kWaitForEngineSecondRun);
    std::this_thread::sleep_for(kPauseBeforeSecondRun);
    result = run_installer(update.installer, install_dir, folder);
  }
  if (!result) {
    write_result(folder, false, platform::os_error_text(result.error()));
    return kWorkerFailed;
  }
  if (install_succeeded(result, install_dir, update.version)) {
    // The result is stored before the clean-up. If the worker is cut short in between, the release
    // left behind is no longer newer than the intact installation, and read_pending withdraws it.
    write_result(folder, true, "");
    withdraw_pending(folder);
    (void)platform::delete_file(update.installer);
    return kWorkerDone;
  }
  const bool intact = installation_intact(install_dir);
  // The exit code is shown as a signed number: 0xC0000005 appears as -1073741819.
  write_result(folder, false,
               "installer exit Some(" + std::to_string(static_cast<std::int32_t>(*result)) +
                   "), files intact: " + (intact ? "true" : "false"));
  return kWorkerFailed;
}

int apply_update(const std::string& install_dir, std::uint32_t process_id, bool relaunch) {
  const auto folder = update_dir();
  if (!folder) return kWorkerNoAppData;
  remove_stale_worker_copies(platform::temp_folder());

  if (auto caller = platform::Process::open(process_id)) {
    (void)caller->wait(kWaitForGivenProcess);
  }
  wait_for_engine_exit(install_dir, kWaitForEngineFirstRun);

  // Damage decides which releases are accepted: a damaged installation may take its own version
  // again. The launcher hands over no details of the release, so it is read and proved afresh
  // after the waits, as it stands now.
  const bool repair = !installation_intact(install_dir);
  const PendingOutcome pending = read_pending(install_dir, repair);

  int exit_code = kWorkerDone;
  // A refused release is recorded and then withdrawn, so that the next start does not meet it
  // again. With nothing pending, no result is written and the exit code stays kWorkerDone.
  if (const auto* refused = std::get_if<PendingRefused>(&pending)) {
    write_result(*folder, false, "refused: " + refused->reason);
    withdraw_pending(*folder);
    exit_code = kWorkerFailed;
  } else if (const auto* update = std::get_if<PendingUpdate>(&pending)) {
    exit_code = attempt_update(*update, install_dir, *folder);
  }

  // The launcher is started again whether the update succeeded, failed or was refused, and only
  // after the outcome has been written.
  if (relaunch) {
    // The launcher started here makes no attempt of its own (see
    // kAfterUpdateVariable); this process ends next, so nothing else reads
    // its environment any more.
    (void)platform::set_env(kAfterUpdateVariable, "1");
    (void)platform::Process::start(platform::join_path(install_dir, launcher_file_name()), {});
  }
  return exit_code;
}

}  // namespace zenk::launcher
