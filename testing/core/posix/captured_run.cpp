/*
 * Spawns a program with its standard streams on pipes or files, then feeds and drains them from
 * one poll loop until the outputs close. After that it waits for the exit and collects the input
 * left unread. One deadline covers both the loop and the wait, and passing it in either leads to
 * the same kill and ETIMEDOUT. Which pipe ends are open at each step decides who sees an end of
 * file, so the order of the closes matters.
 */
#include "testing/core/captured_run.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "common/platform/posix/unique_fd.h"

extern char** environ;

namespace zenk::testing {

using namespace zenk::platform;
namespace {

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

std::expected<Pipe, int> make_pipe() {
  int fds[2];
  // Close-on-exec keeps the original descriptors out of the program; the copies made by dup2 lose
  // the flag and survive. Otherwise the program would hold the write end of its own input and
  // never see it end.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

bool set_nonblocking(int fd) noexcept {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// The caller's environment with the requested changes, as "NAME=value" texts.
std::vector<std::string> child_environment(const CapturedRunOptions& options) {
  std::vector<std::string> env;
  for (char** p = environ; *p != nullptr; ++p) {
    const std::string_view entry(*p);
    // An entry without '=' counts as a name as a whole, since substr then takes everything.
    const std::string_view name = entry.substr(0, entry.find('='));
    const bool changed = std::any_of(options.environment.begin(), options.environment.end(),
                                     [&](const auto& change) { return change.first == name; });
    // Changed names are dropped here and only those with a value are added back below. With B=1
    // inherited, a change of B to "2" leaves just B=2, and a change without a value leaves no B.
    if (!changed) env.emplace_back(entry);
  }
  for (const auto& [name, value] : options.environment) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

// Owns the action list, so that every early return releases it.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

struct SpawnAttributes {
  posix_spawnattr_t attributes;
  SpawnAttributes() { posix_spawnattr_init(&attributes); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// Appends whatever can be read from `fd` now; false once it reached the end.
bool drain(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Empty for now but still open. This relies on a non-blocking descriptor; a blocking one would
    // stall the caller in read.
    if (n < 0 && errno == EAGAIN) return true;
    // A read of 0 is the end of the stream, and any other error is treated the same way.
    return false;
  }
}

std::uint32_t decode_status(int status) noexcept {
  if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
  // For example, exit status 3 gives 3, and death by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return 255u;
}

}  // namespace

std::expected<CapturedRun, int> run_captured(const std::string& program,
                                             const std::vector<std::string>& arguments,
                                             std::string_view input,
                                             const CapturedRunOptions& options) {
  auto in = make_pipe();
  if (!in) return std::unexpected(in.error());
  auto out = make_pipe();
  if (!out) return std::unexpected(out.error());
  auto err = make_pipe();
  if (!err) return std::unexpected(err.error());

  SpawnActions actions;
  posix_spawn_file_actions_adddup2(&actions.actions, in->read_end.get(), STDIN_FILENO);
  constexpr int kFileFlags = O_WRONLY | O_CREAT | O_TRUNC;
  if (options.output_file.empty()) {
    posix_spawn_file_actions_adddup2(&actions.actions, out->write_end.get(), STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions.actions, STDOUT_FILENO, options.output_file.c_str(),
                                     kFileFlags, 0644);
  }
  if (options.error_file.empty()) {
    posix_spawn_file_actions_adddup2(&actions.actions, err->write_end.get(), STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions.actions, STDERR_FILENO, options.error_file.c_str(),
                                     kFileFlags, 0644);
  }
  if (!options.working_folder.empty()) {
    // File actions run in the order they were added, so relative output and error paths are opened
    // in the caller's folder, before this change takes effect.
    posix_spawn_file_actions_addchdir_np(&actions.actions, options.working_folder.c_str());
  }
  // The program gets default signal handling and an empty mask whatever the
  // test driver has set up.
  SpawnAttributes attributes;
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes.attributes, &all);
  posix_spawnattr_setsigmask(&attributes.attributes, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (options.no_terminal) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes.attributes, flags);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Must outlive the spawn call, because envp only points into these strings.
  std::vector<std::string> env_texts = child_environment(options);
  std::vector<char*> envp;
  for (auto& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions.actions, &attributes.attributes,
                               argv.data(), envp.data());
  // posix_spawn returns the error code itself rather than setting errno.
  if (rc != 0) return std::unexpected(rc);
  // While this process held a write end, the matching read end would never report its end and the
  // loop below would run to the limit.
  out->write_end.reset();
  err->write_end.reset();
  // The read end of the input pipe stays open here: it keeps writes from
  // failing once the program has ended and lets the unread rest be counted.

  CapturedRun run;
  std::size_t written = 0;
  if (input.empty()) in->write_end.reset();
  // With blocking writes, a large input could stop this process while the program itself is stuck
  // on a full output pipe that nobody drains.
  set_nonblocking(in->write_end.get());
  set_nonblocking(out->read_end.get());
  set_nonblocking(err->read_end.get());
  // A stream sent to a file has nothing to read here, so it counts as closed from the start.
  bool out_open = options.output_file.empty();
  bool err_open = options.error_file.empty();
  if (!out_open && !err_open && in->write_end) {
    // Nothing to wait on but the program: hand it what fits into the pipe.
    const ssize_t w = ::write(in->write_end.get(), input.data(), input.size());
    if (w > 0) written = static_cast<std::size_t>(w);
  }
  const auto deadline = std::chrono::steady_clock::now() + options.limit;
  bool timed_out = false;
  while (out_open || err_open) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd fds[3];
    nfds_t count = 0;
    if (out_open) fds[count++] = {out->read_end.get(), POLLIN, 0};
    if (err_open) fds[count++] = {err->read_end.get(), POLLIN, 0};
    const bool feeding = static_cast<bool>(in->write_end);
    if (feeding) fds[count++] = {in->write_end.get(), POLLOUT, 0};
    // Sleeps at most a second at a time, which also keeps a long limit within poll's int argument.
    const int n = ::poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 1000)));
    // Any poll failure other than an interruption takes the timeout path, so the program is still
    // killed and reaped.
    if (n < 0 && errno != EINTR) {
      timed_out = true;
      break;
    }
    // The poll results are not inspected: the descriptors do not block, so trying each one every
    // round is harmless and also picks up hang-ups.
    if (out_open) out_open = drain(out->read_end.get(), run.output);
    if (err_open) err_open = drain(err->read_end.get(), run.error);
    if (feeding) {
      const ssize_t w = ::write(in->write_end.get(), input.data() + written, input.size() - written);
      if (w > 0) written += static_cast<std::size_t>(w);
      // A short write resumes at this offset in the next round; closing after the last byte gives
      // the program its end of input.
      if (written == input.size()) in->write_end.reset();
    }
  }
  // A program that closed its output but still reads must see the end of
  // its input rather than wait for more.
  in->write_end.reset();

  // The program has closed its output, so it has usually ended already;
  // the pauses grow from 20 us so that a quick program is not kept waiting.
  int status = 0;
  useconds_t pause = 20;
  while (!timed_out) {
    // Polls instead of blocking, so that a program that closed its outputs but keeps running still
    // meets the deadline.
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) return std::unexpected(errno);
    if (std::chrono::steady_clock::now() >= deadline) {
      timed_out = true;
      break;
    }
    ::usleep(pause);
    pause = std::min<useconds_t>(pause * 2, 10'000);
  }
  if (timed_out) {
    ::kill(pid, SIGKILL);
    // Reaps the killed program so that no zombie stays behind; text captured so far is dropped
    // with the error.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return std::unexpected(ETIMEDOUT);
  }
  run.exit_code = decode_status(status);

  // Set only now because the flag belongs to the open pipe end, which the program shared as its
  // standard input; set earlier, it would have made the program's own reads non-blocking.
  set_nonblocking(in->read_end.get());
  drain(in->read_end.get(), run.unread_input);
  // Pipe remainder first, then what was never written, keeps the input's order. If 65536 of 100000
  // bytes went in and the program read 1000, this gives 64536 + 34464 = 99000 bytes.
  run.unread_input.append(input.substr(written));
  return run;
}

}  // namespace zenk::testing
