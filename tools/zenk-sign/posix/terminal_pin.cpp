#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "tools/zenk-sign/pin.h"

namespace zenk::sign {
namespace {

// The controlling terminal, with its settings put back when it closes.
class Terminal {
 public:
  Terminal() : fd_(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    has_saved_ = fd_ >= 0 && ::tcgetattr(fd_, &saved_) == 0;
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() {
    if (has_saved_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    if (fd_ >= 0) ::close(fd_);
  }

  bool usable() const noexcept { return has_saved_; }
  int fd() const noexcept { return fd_; }
  bool echo_off() noexcept {
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    return ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }

 private:
  int fd_;
  termios saved_{};
  bool has_saved_ = false;
};

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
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
  if (!terminal.echo_off() || !write_all(terminal.fd(), prompt)) {
    return std::unexpected(TokenFailure{TokenError::kPinSource, "cannot use the terminal"});
  }
  platform::SecretString pin;
  pin.reserve(128);
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(terminal.fd(), &c, 1);
    if (n <= 0 || c == '\n') break;
    pin += c;
  }
  platform::secure_zero(&c, sizeof c);
  if (pin.ends_with('\r')) pin.pop_back();
  return pin;
}

}  // namespace zenk::sign
