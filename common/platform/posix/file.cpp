#include "common/platform/file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace zenk::platform {

namespace {

static_assert(kNotARegularFile == ENXIO);

// Opens `path` with `flags` added to O_RDONLY | O_CLOEXEC, refusing a folder
// always and anything but a regular file when `regular_only`.
std::expected<int, int> open_for_reading(const std::string& path, int flags,
                                         bool regular_only) noexcept {
  // POSIX never locks a file against other readers, writers or unlinking,
  // so a plain open already gives the sharing the contract asks for. A NUL
  // would end the name early, so another file would be opened.
  if (path.find('\0') != std::string::npos) return std::unexpected(EINVAL);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(errno);
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    // A folder opens for reading on POSIX but not on Windows; refuse it
    // here too so both behave alike.
    error = EISDIR;
  } else if (regular_only && !S_ISREG(st.st_mode)) {
    error = kNotARegularFile;
  }
  if (error != 0) {
    ::close(fd);
    return std::unexpected(error);
  }
  return fd;
}

}  // namespace

std::expected<ReadOnlyFile, int> ReadOnlyFile::open(const std::string& path) noexcept {
  auto fd = open_for_reading(path, O_NONBLOCK, true);
  if (!fd) return std::unexpected(fd.error());
  return ReadOnlyFile(*fd);
}

std::expected<ReadOnlyFile, int> ReadOnlyFile::open_any(const std::string& path) noexcept {
  auto fd = open_for_reading(path, 0, false);
  if (!fd) return std::unexpected(fd.error());
  return ReadOnlyFile(*fd);
}

void ReadOnlyFile::close() noexcept {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

std::expected<std::size_t, int> ReadOnlyFile::read(std::span<std::uint8_t> out) noexcept {
  if (handle_ == kClosed) return std::unexpected(EBADF);
  if (out.empty()) return 0;
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), out.data(), out.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(errno);
  }
}

std::expected<std::uint64_t, int> ReadOnlyFile::size() const noexcept {
  if (handle_ == kClosed) return std::unexpected(EBADF);
  struct stat st {};
  if (::fstat(static_cast<int>(handle_), &st) != 0) return std::unexpected(errno);
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace zenk::platform
