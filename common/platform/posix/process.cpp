#include "common/platform/process.h"

#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

extern char** environ;

namespace zenk::platform {
namespace {

// pidfd_open through syscall(2): a handle that becomes readable when the
// process ends, for a child and for any other process alike. -1 on kernels
// without it; the waits then fall back to polling.
#if ZENK_PLATFORM_TEST_SEAMS
std::atomic<bool> g_polling_waits{false};
#endif

int open_pidfd(pid_t pid) noexcept {
#if ZENK_PLATFORM_TEST_SEAMS
  if (g_polling_waits.load(std::memory_order_relaxed)) {
    errno = ENOSYS;
    return -1;
  }
#endif
#if defined(SYS_pidfd_open)
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

std::uint32_t decode_status(int status) noexcept {
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return 255u;
}

constexpr auto kPollStep = std::chrono::milliseconds(10);

}  // namespace

#if ZENK_PLATFORM_TEST_SEAMS
void use_polling_waits_for_testing(bool polling) noexcept { g_polling_waits.store(polling); }
#endif

std::expected<Process, int> Process::start(const std::string& program,
                                           const std::vector<std::string>& arguments) {
  // A NUL would end the program's name or an argument early.
  if (holds_nul(program, arguments)) return std::unexpected(EINVAL);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn reports a failed exec (a missing or non-executable program)
  // as its own result, so "cannot be started" is known here.
  const int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) return std::unexpected(rc);
  // Our own unreaped child: its id cannot be reused, so the pidfd is exact.
  return Process(static_cast<std::uint32_t>(pid), open_pidfd(pid), true);
}

std::expected<Process, int> Process::start_forwarding(const std::string& program,
                                                      const std::string& first_argument,
                                                      const ReceivedArguments& received) {
  std::vector<std::string> arguments;
  arguments.reserve(received.arguments.size() + 1);
  arguments.push_back(first_argument);
  arguments.insert(arguments.end(), received.arguments.begin(), received.arguments.end());
  return start(program, arguments);
}

std::expected<Process, int> Process::open(std::uint32_t id) {
  if (id == 0 || id > static_cast<std::uint32_t>(INT32_MAX)) return std::unexpected(ESRCH);
  const int fd = open_pidfd(static_cast<pid_t>(id));
  if (fd >= 0) return Process(id, fd, false);
  if (errno != ENOSYS) return std::unexpected(errno);
  if (::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH) return std::unexpected(ESRCH);
  return Process(id, -1, false);
}

void Process::close() noexcept {
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
}

std::expected<bool, int> Process::wait(std::optional<std::chrono::milliseconds> limit) {
  if (exit_code_) return true;
  if (id_ == 0) return std::unexpected(ESRCH);
  const auto pid = static_cast<pid_t>(id_);
  const auto deadline = std::chrono::steady_clock::now() +
                        limit.value_or(std::chrono::milliseconds::zero());

  if (handle_ >= 0) {
    for (;;) {
      int timeout = -1;
      if (limit) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        timeout = left.count() > 0 ? static_cast<int>(std::min<long long>(left.count(), INT32_MAX))
                                   : 0;
      }
      pollfd pfd{handle_, POLLIN, 0};
      const int n = ::poll(&pfd, 1, timeout);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(errno);
      if (n == 0) return false;
      break;
    }
    if (!child_) return true;
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return std::unexpected(errno);
    exit_code_ = decode_status(status);
    return true;
  }

  // No pidfd: poll the child's status, or the other process's existence.
  for (;;) {
    if (child_) {
      int status = 0;
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r < 0 && errno != EINTR) return std::unexpected(errno);
      if (r == pid) {
        exit_code_ = decode_status(status);
        return true;
      }
    } else if (::kill(pid, 0) != 0 && errno == ESRCH) {
      return true;
    }
    if (limit && std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
}

std::expected<void, int> Process::terminate() {
  if (id_ == 0) return std::unexpected(ESRCH);
  if (::kill(static_cast<pid_t>(id_), SIGKILL) != 0) return std::unexpected(errno);
  return {};
}

std::expected<std::uint32_t, int> Process::exit_code() {
  if (exit_code_) return *exit_code_;
  if (!child_) return std::unexpected(ECHILD);
  return std::unexpected(EAGAIN);
}

std::uint32_t current_process_id() noexcept { return static_cast<std::uint32_t>(::getpid()); }

bool process_runs(std::uint32_t id) noexcept {
  // kill() takes 0 and negative ids as process groups; no process has them.
  if (id == 0 || id > static_cast<std::uint32_t>(INT32_MAX)) return false;
  if (id == current_process_id()) return true;
  // EPERM: it exists, it is another user's.
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

std::vector<ProcessImage> running_processes() {
  std::vector<ProcessImage> processes;
  struct CloseDir {
    void operator()(DIR* d) const noexcept { ::closedir(d); }
  };
  std::unique_ptr<DIR, CloseDir> proc(::opendir("/proc"));
  if (!proc) return processes;
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string link = "/proc/" + name + "/exe";
    // The same bound as the Windows image path buffer (1,024 units).
    char buffer[1024];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) continue;
    processes.push_back({static_cast<std::uint32_t>(std::stoul(name)),
                         std::string(buffer, static_cast<std::size_t>(n))});
  }
  return processes;
}

}  // namespace zenk::platform
