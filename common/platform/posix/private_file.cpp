#include "common/platform/private_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/platform/posix/file_writes.h"
#include "common/platform/posix/unique_fd.h"

namespace zenk::platform {

std::expected<void, int> write_new_private_file(const std::string& path,
                                                std::span<const std::uint8_t> bytes) noexcept {
  // O_EXCL with O_CREAT also refuses a symbolic link at `path`, so a planted
  // link cannot redirect a secret key into another file.
  UniqueFd fd(open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            S_IRUSR | S_IWUSR));
  if (!fd) return std::unexpected(errno);

  const auto fail = [&](int error) {
    fd.reset();
    ::unlink(path.c_str());
    return std::unexpected(error);
  };
  // The umask may only remove bits, but a file system may add some; make
  // the owner-only mode explicit.
  if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0) return fail(errno);
  auto written = write_all(fd.get(), bytes, path);
  if (written) written = sync_and_close(std::move(fd), path);
  if (!written) return fail(written.error().code);
  return {};
}

}  // namespace zenk::platform
