#include "common/platform/private_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zenk::platform {

std::expected<void, int> write_new_private_file(const std::string& path,
                                                std::span<const std::uint8_t> bytes) noexcept {
  // O_EXCL with O_CREAT also refuses a symbolic link at `path`, so a planted
  // link cannot redirect a secret key into another file.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(errno);

  int error = 0;
  // The umask may only remove bits, but a file system may add some; make
  // the owner-only mode explicit.
  if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) error = errno;
  std::size_t done = 0;
  while (error == 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    done += static_cast<std::size_t>(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(path.c_str());
    return std::unexpected(error);
  }
  return {};
}

}  // namespace zenk::platform
