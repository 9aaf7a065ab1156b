// An owned Win32 handle, shared by the Windows implementation files.
#ifndef ZENK_COMMON_PLATFORM_WIN32_UNIQUE_HANDLE_H_
#define ZENK_COMMON_PLATFORM_WIN32_UNIQUE_HANDLE_H_

#include <windows.h>

#include <utility>

namespace zenk::platform::win32 {

// UniqueHandle closes its handle when it dies. Both null and
// INVALID_HANDLE_VALUE mean "no handle", since Win32 calls return one or the
// other on failure. Move-only.
class UniqueHandle {
 public:
  UniqueHandle() noexcept = default;
  explicit UniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  HANDLE get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return valid(handle_); }
  HANDLE release() noexcept { return std::exchange(handle_, nullptr); }
  void reset(HANDLE handle = nullptr) noexcept {
    if (valid(handle_)) ::CloseHandle(handle_);
    handle_ = handle;
  }

  static bool valid(HANDLE handle) noexcept {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_ = nullptr;
};

// The calling thread's last error as the platform layer's error code.
inline int last_error() noexcept { return static_cast<int>(::GetLastError()); }

}  // namespace zenk::platform::win32

#endif  // ZENK_COMMON_PLATFORM_WIN32_UNIQUE_HANDLE_H_
