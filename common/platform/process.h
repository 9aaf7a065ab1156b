// Starting programs with an argument vector, waiting for processes and
// listing the running ones.
#ifndef ZENK_COMMON_PLATFORM_PROCESS_H_
#define ZENK_COMMON_PLATFORM_PROCESS_H_

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "common/platform/command_line.h"

namespace zenk::platform {

// holds_nul is true when `program` or any of `arguments` holds a NUL, which
// ends a name or a command line early wherever the system takes text.
inline bool holds_nul(const std::string& program, const std::vector<std::string>& arguments) {
  if (program.find('\0') != std::string::npos) return true;
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) return true;
  }
  return false;
}

// Process owns a handle to one process: one this program started, or one it
// opened by id to wait for. The destructor closes the handle and never waits
// or ends the process, so a started program outlives its Process when the
// caller lets it go at once. Move-only. Errors are OS error codes for
// os_error_text().
class Process {
 public:
  // start runs `program` with `arguments` (UTF-8; the program's own name is
  // not among them) as separate arguments, never through a shell or a
  // command line that a program would parse: each string reaches the program
  // as one argument, whatever it contains. The new process inherits the
  // environment, the current folder and the standard handles; no other
  // handle is inherited. The error is that of creating the process (a
  // program that does not exist or is not executable fails here).
  //
  // `program` is the program's path itself: no search along a path, no
  // suffix appended. A program or argument holding a NUL, which would end it
  // early, is refused (EINVAL; ERROR_INVALID_PARAMETER on Windows).
  [[nodiscard]] static std::expected<Process, int> start(const std::string& program,
                                                         const std::vector<std::string>& arguments);

  // start_forwarding starts `program` with `first_argument` followed by the
  // arguments this program received, handed on exactly as they arrived (on
  // Windows the received command-line text itself, so nothing is lost to a
  // second quoting); `first_argument` must be a word that needs no quoting.
  // The new process gets this program's environment, current folder and
  // requested window state. On POSIX it inherits what start passes on; on
  // Windows no handle at all.
  [[nodiscard]] static std::expected<Process, int> start_forwarding(
      const std::string& program, const std::string& first_argument,
      const ReceivedArguments& received);

  // open opens the process with id `id` with the right to wait for it
  // (SYNCHRONIZE). Id 0 never opens.
  [[nodiscard]] static std::expected<Process, int> open(std::uint32_t id);

  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  std::uint32_t id() const noexcept { return id_; }

  // wait blocks until the process has ended (true) or `limit` has passed
  // (false); without a limit it waits as long as it takes.
  [[nodiscard]] std::expected<bool, int> wait(
      std::optional<std::chrono::milliseconds> limit = std::nullopt);

  // terminate ends the process at once (SIGKILL; TerminateProcess with
  // exit code 1), for tests that stand in for a running engine.
  [[nodiscard]] std::expected<void, int> terminate();

  // exit_code is the exit code of a started process that has ended: its
  // exit status, or 128 plus the signal number when a signal ended it (the
  // shells' convention). A process that was opened by id, or has not ended,
  // has none (an error).
  [[nodiscard]] std::expected<std::uint32_t, int> exit_code();

 private:
  Process(std::uint32_t id, int handle, bool child) noexcept
      : id_(id), handle_(handle), child_(child) {}
  void close() noexcept;

  std::uint32_t id_ = 0;
  // A pidfd here (or -1 where the kernel has none); a HANDLE on Windows,
  // where handles fit in 32 bits (HandleToLong).
  int handle_ = -1;
  bool child_ = false;  // started by us, so its exit status can be collected
  std::optional<std::uint32_t> exit_code_;
};

#if ZENK_PLATFORM_TEST_SEAMS && !defined(_WIN32)
// use_polling_waits_for_testing makes the Processes started or opened after
// it wait by polling, as on a kernel without pidfd_open, so that path runs
// in tests on any kernel. Exists only in builds with tests.
void use_polling_waits_for_testing(bool polling) noexcept;
#endif

// current_process_id is the id of the calling process.
std::uint32_t current_process_id() noexcept;

// process_runs is true when a process with id `id` exists: the calling one,
// or any other, also one of another user that this one may not open. It is
// false only when the system says so (POSIX: kill(id, 0) fails with ESRCH;
// Windows: OpenProcess refuses the id as invalid, or GetExitCodeProcess
// reports that the process has ended); any other answer counts as running.
// Id 0 names no process (false). An id may be reused by a new process as
// soon as the old one has ended and been reaped.
[[nodiscard]] bool process_runs(std::uint32_t id) noexcept;

// A running process: its id and the full path of its executable.
struct ProcessImage {
  std::uint32_t id = 0;
  std::string path;
};

// running_processes returns every running process whose executable path can
// be read (the others are skipped, as a process that cannot be opened or
// queried is). Never fails: a system that cannot list its processes gives an
// empty list.
std::vector<ProcessImage> running_processes();

// process_image_paths returns the paths of running_processes().
std::vector<std::string> process_image_paths();

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_PROCESS_H_
