#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "tools/zenk-sign/pin.h"

namespace zenk::sign {
namespace {

// The signals by which the user or the session ends the process while it
// waits for the PIN (Ctrl-C, Ctrl-\, a closed terminal, a kill), and Ctrl-Z,
// which stops it.
constexpr std::array kCaughtSignals = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP};

// What the signal handler needs while echo is off. A handler is given
// nothing but the signal's number, so this is static; it is written before
// the handlers are installed and left alone while they are.
struct QuietTerminal {
  int fd = -1;
  termios saved{};
  termios quiet{};
  std::string_view prompt;
};
QuietTerminal quiet_terminal;

void set_default_action(int signal) noexcept {
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void set_mask(int how, int signal) noexcept {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(how, &only, nullptr);
}

void install_handler(int signal, struct sigaction* previous) noexcept;

// Gives the terminal its settings back, then takes the signal's default
// action, so that the process ends (or stops) by that very signal. Only
// async-signal-safe calls. TCSAFLUSH drops what was typed of the PIN, so
// the shell never reads it.
void restore_and_raise(int signal) {
  const int saved_errno = errno;
  ::tcsetattr(quiet_terminal.fd, TCSAFLUSH, &quiet_terminal.saved);
  set_default_action(signal);
  set_mask(SIG_UNBLOCK, signal);
  ::raise(signal);
  // Only a stop returns here, once the process is continued (or at once
  // when its process group is orphaned, where the kernel drops the stop).
  // The prompt starts again, as the terminal saw it stop; the unfinished
  // line was dropped with the flush.
  set_mask(SIG_BLOCK, signal);
  install_handler(signal, nullptr);
  ::tcsetattr(quiet_terminal.fd, TCSAFLUSH, &quiet_terminal.quiet);
  [[maybe_unused]] const ssize_t n =
      ::write(quiet_terminal.fd, quiet_terminal.prompt.data(), quiet_terminal.prompt.size());
  errno = saved_errno;
}

void install_handler(int signal, struct sigaction* previous) noexcept {
  struct sigaction action{};
  action.sa_handler = restore_and_raise;
  // The others wait while one is handled. SIGTTOU is not among them: a
  // process continued in the background must stop when it sets the
  // terminal, not turn the foreground's echo off.
  sigemptyset(&action.sa_mask);
  for (int caught : kCaughtSignals) sigaddset(&action.sa_mask, caught);
  // The read of the PIN goes on after a stop instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, previous);
}

// The controlling terminal, with its settings put back when it closes.
class Terminal {
 public:
  Terminal() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    has_saved_ = fd_ >= 0 && ::tcgetattr(fd_, &saved_) == 0;
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  // The settings go back before the handlers do: a signal in between still
  // finds a handler, which restores them once more and is harmless.
  ~Terminal() {
    if (has_saved_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    for (std::size_t i = 0; i < kCaughtSignals.size(); ++i) {
      if (caught_[i]) ::sigaction(kCaughtSignals[i], &previous_[i], nullptr);
    }
    if (fd_ >= 0) ::close(fd_);
  }

  bool usable() const noexcept { return has_saved_; }
  int fd() const noexcept { return fd_; }

  // Turns echo off until the object dies, or until one of kCaughtSignals
  // arrives; `prompt` is written again after a stop. A signal that was
  // ignored stays ignored (as nohup leaves SIGHUP).
  bool echo_off(std::string_view prompt) noexcept {
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    quiet_terminal = {fd_, saved_, quiet, prompt};
    for (std::size_t i = 0; i < kCaughtSignals.size(); ++i) {
      struct sigaction current{};
      if (::sigaction(kCaughtSignals[i], nullptr, &current) != 0) return false;
      if (current.sa_handler == SIG_IGN && (current.sa_flags & SA_SIGINFO) == 0) continue;
      install_handler(kCaughtSignals[i], &previous_[i]);
      caught_[i] = true;
    }
    return ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }

 private:
  int fd_;
  termios saved_{};
  bool has_saved_ = false;
  std::array<struct sigaction, kCaughtSignals.size()> previous_{};
  std::array<bool, kCaughtSignals.size()> caught_{};
};

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::expected<platform::SecretString, TokenFailure> prompt_on_terminal(std::string_view prompt) {
  Terminal terminal;
  // Without a terminal nobody can answer; waiting on standard input would
  // hang a script, so this fails at once.
  if (!terminal.usable()) return std::unexpected(TokenFailure{TokenError::kNoTerminal, ""});
  if (!terminal.echo_off(prompt) || !write_all(terminal.fd(), prompt)) {
    return std::unexpected(TokenFailure{TokenError::kPinSource, "cannot use the terminal"});
  }
  platform::SecretString pin;
  pin.reserve(128);
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(terminal.fd(), &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    pin += c;
  }
  platform::secure_zero(&c, sizeof c);
  if (pin.ends_with('\r')) pin.pop_back();
  return pin;
}

}  // namespace zenk::sign
