#include "common/platform/profile_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <utility>

#include "common/platform/posix/unique_fd.h"

namespace zenk::platform {
namespace {

struct flock whole_file(short type) noexcept {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however long the file grows
  return lock;
}

}  // namespace

bool lock_file_in_use(const std::string& path) noexcept {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  UniqueFd fd(open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return true;
  // F_GETLK with a write lock asks about every lock another process holds;
  // a read lock would miss other readers' locks, which the engine never takes.
  struct flock probe = whole_file(F_WRLCK);
  if (::fcntl(fd.get(), F_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

std::expected<HeldLock, int> HeldLock::acquire(const std::string& path) noexcept {
  UniqueFd fd(open_retrying(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd) return std::unexpected(errno);
  struct flock lock = whole_file(F_WRLCK);
  if (::fcntl(fd.get(), F_SETLK, &lock) != 0) return std::unexpected(errno);
  return HeldLock(fd.release());
}

HeldLock::~HeldLock() {
  // Closing the descriptor releases the process's fcntl locks on the file.
  if (handle_ >= 0) ::close(handle_);
}

}  // namespace zenk::platform
