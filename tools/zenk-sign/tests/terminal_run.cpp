#include "tools/zenk-sign/tests/terminal_run.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "testing/core/eventually.h"

extern char** environ;

namespace zenk::sign::testing {
namespace {

// Reads whole reports of `size` bytes from the non-blocking `fd`.
bool read_report(int fd, void* out, std::size_t size) {
  return zenk::testing::eventually(
      [&] { return ::read(fd, out, size) == static_cast<ssize_t>(size); });
}

// The body of the job, after fork: only async-signal-safe calls (and
// setrlimit, a bare system call), as the test program has threads.
[[noreturn]] void run_job(const char* program, char* const* argv, char* const* envp,
                          const char* folder, const char* output, const char* error,
                          const std::vector<int>& ignored) {
  ::setpgid(0, 0);
  // A background group that sets the foreground gets SIGTTOU, unless it
  // blocks it; the program starts with the mask of the test.
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &ttou, &before);
  ::tcsetpgrp(STDIN_FILENO, ::getpid());
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  // Ctrl-\ ends the program with a core dump; none is written.
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  for (const int signal : ignored) ::sigaction(signal, &ignore, nullptr);
  const int out = ::open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err = ::open(error, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
      (folder[0] != '\0' && ::chdir(folder) != 0)) {
    ::_exit(126);
  }
  ::execve(program, argv, envp);
  ::_exit(127);
}

// The session leader: starts the job and reports its id and its status
// (stops are not reported: the leader, like a shell, waits for the end).
[[noreturn]] void lead(int report, const char* program, char* const* argv, char* const* envp,
                       const char* folder, const char* output, const char* error,
                       const std::vector<int>& ignored) {
  const pid_t job = ::fork();
  if (job == 0) run_job(program, argv, envp, folder, output, error, ignored);
  if (job < 0) ::_exit(1);
  ::setpgid(job, job);
  if (::write(report, &job, sizeof job) != sizeof job) ::_exit(1);
  int status = 0;
  while (::waitpid(job, &status, 0) < 0) {
    if (errno != EINTR) ::_exit(1);
  }
  if (::write(report, &status, sizeof status) != sizeof status) ::_exit(1);
  ::_exit(0);
}

}  // namespace

TerminalRun::TerminalRun(const std::string& program, const std::vector<std::string>& arguments,
                         const TerminalRunOptions& options) {
  // Everything the children need is made before the fork.
  std::vector<std::string> args = {program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : options.environment) {
      replaced = replaced || entry.starts_with(name + "=");
    }
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [name, value] : options.environment) env.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return;
  report_ = pipe_ends[0];
  leader_ = ::forkpty(&terminal_, nullptr, nullptr, nullptr);
  if (leader_ == 0) {
    ::close(pipe_ends[0]);
    lead(pipe_ends[1], program.c_str(), argv.data(), envp.data(), options.working_folder.c_str(),
         options.output_file.c_str(), options.error_file.c_str(), options.ignored_signals);
  }
  ::close(pipe_ends[1]);
  if (leader_ < 0) return;
  ::fcntl(terminal_, F_SETFL, ::fcntl(terminal_, F_GETFL) | O_NONBLOCK);
  ::fcntl(report_, F_SETFL, ::fcntl(report_, F_GETFL) | O_NONBLOCK);
  pid_t job = -1;
  if (read_report(report_, &job, sizeof job)) job_ = job;
}

TerminalRun::~TerminalRun() {
  if (job_ > 0) ::kill(job_, SIGKILL);
  if (leader_ > 0) {
    ::kill(leader_, SIGKILL);
    ::waitpid(leader_, nullptr, 0);
  }
  if (report_ >= 0) ::close(report_);
  if (terminal_ >= 0) ::close(terminal_);
}

void TerminalRun::read_screen() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
    if (n <= 0) return;  // nothing yet (EAGAIN), or the terminal closed (EIO)
    screen_.append(buffer, static_cast<std::size_t>(n));
  }
}

const std::string& TerminalRun::screen() {
  read_screen();
  return screen_;
}

bool TerminalRun::shows(std::string_view text, int count) {
  return zenk::testing::eventually([&] {
    read_screen();
    int found = 0;
    for (auto at = screen_.find(text); at != std::string::npos; at = screen_.find(text, at + 1)) {
      ++found;
    }
    return found >= count;
  });
}

bool TerminalRun::type(std::string_view keys) const {
  return ::write(terminal_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
}

std::optional<bool> TerminalRun::echo() const {
  // On a master, the settings read are those of the terminal's line
  // discipline: what the program set on its side.
  termios settings{};
  if (::tcgetattr(terminal_, &settings) != 0) return std::nullopt;
  return (settings.c_lflag & ECHO) != 0;
}

bool TerminalRun::stopped() const {
  const std::string stat = "/proc/" + std::to_string(job_) + "/stat";
  return zenk::testing::eventually([&] {
    char buffer[512];
    const int fd = ::open(stat.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd < 0 ? -1 : ::read(fd, buffer, sizeof buffer);
    if (fd >= 0) ::close(fd);
    const std::string_view text(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    // The state follows the parenthesised command name.
    const auto name_end = text.rfind(')');
    return name_end != std::string::npos && text.size() > name_end + 2 && text[name_end + 2] == 'T';
  });
}

std::optional<int> TerminalRun::wait() {
  int status = 0;
  const bool ended = zenk::testing::eventually([&] {
    read_screen();
    return ::read(report_, &status, sizeof status) == static_cast<ssize_t>(sizeof status);
  });
  if (!ended) return std::nullopt;
  ::waitpid(leader_, nullptr, 0);
  leader_ = -1;
  job_ = -1;
  read_screen();
  return status;
}

}  // namespace zenk::sign::testing
