// The update worker: a temp copy of the launcher that waits for the engine,
// runs the staged installer, confirms the result and reports it.
#ifndef ZENK_LAUNCHER_SRC_MAIN_UPDATE_WORKER_H_
#define ZENK_LAUNCHER_SRC_MAIN_UPDATE_WORKER_H_

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/src/main/pending_update.h"

namespace zenk::launcher {

// Waits of the update worker.
inline constexpr std::chrono::milliseconds kWaitForGivenProcess{120'000};
inline constexpr std::chrono::milliseconds kWaitForEngineFirstRun{60'000};
inline constexpr std::chrono::milliseconds kWaitForEngineSecondRun{30'000};
inline constexpr std::chrono::milliseconds kEnginePollInterval{300};
inline constexpr std::chrono::seconds kPauseBeforeSecondRun{2};

// Exit codes of the update worker ("--zenk-apply-update-run").
enum WorkerExit : int {
  kWorkerDone = 0,       // nothing to do, or the update was confirmed
  kWorkerFailed = 1,     // refused or failed
  kWorkerNoAppData = 2,  // LOCALAPPDATA is not set
};

// The result.json "error" of a worker that finds the staged release's
// attempts used up: it runs no installer and keeps pending.json.
inline constexpr std::string_view kAttemptsUsedUp = "not attempted: 3 attempts at this release failed";

// parse_process_id reads an unsigned 32-bit decimal id (an optional "+",
// then digits only, no overflow); anything else, or no text, is 0.
std::uint32_t parse_process_id(std::string_view text) noexcept;

// start_update_worker copies the running launcher to the temp folder as
// "zenk-updater-<own id>" (plus the platform's program suffix), replacing a
// file of that name, and starts the copy with "--zenk-apply-update-run",
// `install_dir`, `process_id` in decimal and, when `relaunch`, "--relaunch".
// Not waited for. True when the copy was started.
bool start_update_worker(const std::string& install_dir, std::uint32_t process_id, bool relaunch);

// apply_update is the update worker's work; returns its exit code. Without
// LOCALAPPDATA it returns 2 at once. Otherwise it waits (up to 120 s) for
// `process_id` and (up to 60 s) for the engine's processes, re-reads
// pending.json after a fresh integrity check (repairing when it fails), makes
// one attempt at it (attempt_update) and, when `relaunch`, starts the
// installed launcher again without arguments but with kAfterUpdateVariable
// set, so that start makes no attempt of its own.
int apply_update(const std::string& install_dir, std::uint32_t process_id, bool relaunch);

// attempt_update makes one attempt at `update`: counted in the attempts
// record first (refused without running anything when kMostUpdateAttempts
// are used up, or when the count cannot be recorded), then at most two
// installer runs; a confirmed update deletes pending.json, the installer
// and the record. Writes result.json; returns the worker's exit code.
int attempt_update(const PendingUpdate& update, const std::string& install_dir,
                   const std::string& update_folder);

// remove_stale_worker_copies deletes, from `temp_folder`, the update-worker
// copies that workers ended without deleting (killed, or the machine went
// down): entries named exactly "zenk-updater-" plus 1 to 10 decimal digits
// plus the platform's program suffix, that are regular files of the current
// user, and that no running process has as its executable (compared by file
// name, so a copy in use is never touched), and the partial files of such
// copies whose writer no longer runs. Failures are ignored.
void remove_stale_worker_copies(const std::string& temp_folder);

// run_installer runs `installer` silently with Inno Setup's switches,
// installing into `install_dir` and logging to `update_folder`'s
// "install.log"; waits without limit and returns its 32-bit exit code, or
// the OS error code of starting or waiting for it.
std::expected<std::uint32_t, int> run_installer(const std::string& installer,
                                                const std::string& install_dir,
                                                const std::string& update_folder);

// installer_arguments are the arguments run_installer passes.
std::vector<std::string> installer_arguments(const std::string& install_dir,
                                             const std::string& update_folder);

// install_succeeded is true when `result` is exit code 0, the installation's
// version is now exactly `version` and the installation is intact.
bool install_succeeded(const std::expected<std::uint32_t, int>& result,
                       const std::string& install_dir, const std::string& version);

// write_result writes {"at":N,"error":TEXT,"ok":BOOL} (compact, members in
// this order) to `update_folder`'s "result.json". When that fails the old
// result.json is deleted, so no earlier outcome stands for this one; nothing
// else is reported.
void write_result(const std::string& update_folder, bool ok, std::string_view error);

// wait_for_engine_exit returns once no process runs from the engine folder of
// `install_dir` (image paths compared after lower-casing), or when `limit`
// has passed, looking every 300 ms.
void wait_for_engine_exit(const std::string& install_dir, std::chrono::milliseconds limit);

}  // namespace zenk::launcher

#endif  // ZENK_LAUNCHER_SRC_MAIN_UPDATE_WORKER_H_
