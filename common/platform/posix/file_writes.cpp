/*
 * Writes bytes to a descriptor and flushes them to disk, turning errno into an OsError that names
 * the failing step.
 */
#include "common/platform/posix/file_writes.h"

#include <errno.h>
#include <unistd.h>

namespace zenk::platform {

std::expected<void, OsError> write_all(int fd, std::span<const std::uint8_t> bytes,
                                       std::string_view path) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_at(errno, OsOperation::kWrite, path));
    }
    // write may take fewer bytes than asked: after 4096 of 10000, the next pass writes the
    // remaining 5904.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::expected<void, OsError> sync_and_close(UniqueFd fd, std::string_view path) noexcept {
  // The flush needs the descriptor still open, and close alone does not promise that the data
  // reached the disk.
  if (::fsync(fd.get()) != 0) return std::unexpected(os_error_at(errno, OsOperation::kFsync, path));
  if (::close(fd.release()) != 0 && errno != EINTR) {
    return std::unexpected(os_error_at(errno, OsOperation::kClose, path));
  }
  return {};
}

}  // namespace zenk::platform
