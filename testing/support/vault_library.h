// Test access to the vault through the shared library, loaded at run time as
// the browser loads it.
#ifndef ZENK_TESTING_SUPPORT_VAULT_LIBRARY_H_
#define ZENK_TESTING_SUPPORT_VAULT_LIBRARY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/platform/path.h"
#include "common/platform/shared_library.h"

namespace zenk::testing {

// The vault library's path below the build folder, in `folder`: its file
// name is the platform's ("libzenk_vault.so", "zenk_vault.dll").
inline std::string library_path(std::string_view folder) {
  return std::string(folder) + "/" + platform::shared_library_file_name("zenk_vault");
}

class VaultLibrary {
 public:
  using CallFunction = std::uint8_t* (*)(const std::uint8_t*, std::size_t, std::size_t*);
  using FreeFunction = void (*)(std::uint8_t*, std::size_t);

  // `relative_path` is below the build folder, e.g. "lib/libzenk_vault.so"
  // (library_path("lib") names the platform's file).
  explicit VaultLibrary(const std::string& relative_path = library_path("lib"))
      : library_(load(std::string(ZENK_BINARY_DIR) + "/" + relative_path)) {
    call_ = reinterpret_cast<CallFunction>(library_.symbol("zv_call"));
    free_ = reinterpret_cast<FreeFunction>(library_.symbol("zv_free"));
    if (call_ == nullptr || free_ == nullptr) {
      ADD_FAILURE() << "the library does not export zv_call and zv_free";
      std::abort();
    }
  }

  // Sends `request` and returns the reply text, freeing the buffer.
  std::string call(std::string_view request) const {
    std::size_t length = 0;
    std::uint8_t* reply =
        call_(reinterpret_cast<const std::uint8_t*>(request.data()), request.size(), &length);
    std::string text(reinterpret_cast<const char*>(reply), length);
    free_(reply, length);
    return text;
  }

  CallFunction raw_call() const { return call_; }
  FreeFunction raw_free() const { return free_; }

 private:
  static platform::SharedLibrary load(const std::string& path) {
    auto library = platform::SharedLibrary::open(path);
    if (!library) {
      ADD_FAILURE() << library.error();
      std::abort();
    }
    return std::move(*library);
  }

  platform::SharedLibrary library_;
  CallFunction call_ = nullptr;
  FreeFunction free_ = nullptr;
};

}  // namespace zenk::testing

#endif  // ZENK_TESTING_SUPPORT_VAULT_LIBRARY_H_
