// Loading a shared library at run time, the way the browser loads the vault.
#ifndef ZENK_COMMON_PLATFORM_SHARED_LIBRARY_H_
#define ZENK_COMMON_PLATFORM_SHARED_LIBRARY_H_

#include <expected>
#include <string>

namespace zenk::platform {

class SharedLibrary {
 public:
  // Loads the library at `path`; the error is the loader's own text.
  static std::expected<SharedLibrary, std::string> open(const std::string& path);

  SharedLibrary(SharedLibrary&& other) noexcept : handle_(other.handle_) {
    other.handle_ = nullptr;
  }
  SharedLibrary& operator=(SharedLibrary&&) = delete;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  // The address of exported symbol `name`, or null.
  void* symbol(const char* name) const noexcept;

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_SHARED_LIBRARY_H_
