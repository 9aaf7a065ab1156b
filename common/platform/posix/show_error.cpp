#include "common/platform/show_error.h"

#include <errno.h>
#include <unistd.h>

namespace zenk::platform {
namespace {

void write_all(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to show it; nothing else can be done
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void show_error(std::string_view caption, std::string_view text, ErrorBoxStyle) noexcept {
  write_all(caption);
  write_all(": ");
  write_all(text);
  write_all("\n");
}

}  // namespace zenk::platform
