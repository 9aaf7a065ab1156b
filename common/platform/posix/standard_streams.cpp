#include "common/platform/standard_streams.h"

#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace zenk::platform {
namespace {

// SigpipeBlock keeps a write to a closed pipe from killing the process: it
// blocks SIGPIPE for the calling thread while it lives and discards a SIGPIPE
// that the writes raised. The disposition is never changed, so programs
// started later do not inherit an ignored SIGPIPE.
class SigpipeBlock {
 public:
  SigpipeBlock() noexcept {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;
  ~SigpipeBlock() {
    if (raised_ && !was_pending_) {
      const timespec none{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  void note_broken_pipe() noexcept { raised_ = true; }

 private:
  sigset_t pipe_{};
  sigset_t old_{};
  bool was_pending_ = false;
  bool raised_ = false;
};

}  // namespace

void use_binary_standard_streams() noexcept {}

std::expected<std::size_t, int> read_standard_input(std::span<std::uint8_t> out) noexcept {
  if (out.empty()) return 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, out.data(), out.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(errno);
  }
}

std::expected<void, int> write_standard_output(std::span<const std::uint8_t> bytes) noexcept {
  SigpipeBlock block;
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      if (error == EPIPE) block.note_broken_pipe();
      return std::unexpected(error);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

void write_standard_error(std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace zenk::platform
