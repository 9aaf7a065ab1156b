// An owned POSIX file descriptor, shared by the POSIX implementation files.
#ifndef ZENK_COMMON_PLATFORM_POSIX_UNIQUE_FD_H_
#define ZENK_COMMON_PLATFORM_POSIX_UNIQUE_FD_H_

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace zenk::platform {

// UniqueFd closes its descriptor when it dies. Move-only.
class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  int release() noexcept { return std::exchange(fd_, -1); }
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) {
      const int saved = errno;  // keep the caller's error for reporting
      ::close(fd_);
      errno = saved;
    }
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// open_retrying is open(2) repeated while a signal interrupts it.
inline int open_retrying(const char* path, int flags, mode_t mode = 0) noexcept {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_POSIX_UNIQUE_FD_H_
