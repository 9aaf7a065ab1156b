// Test access to the vault through the shared library, loaded at run time as
// the browser loads it, or through any pair of call functions.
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

// Caller sends requests through a pair of call functions (the shared
// library's zv_call and zv_free, or the static call frame's) and returns
// each reply as text, freeing the buffer.
class Caller {
 public:
  using CallFunction = std::uint8_t* (*)(const std::uint8_t*, std::size_t, std::size_t*);
  using FreeFunction = void (*)(std::uint8_t*, std::size_t);

  Caller(CallFunction call_function, FreeFunction free_function) noexcept
      : call_(call_function), free_(free_function) {}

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
  CallFunction call_;
  FreeFunction free_;
};

// VaultLibrary loads a build of the shared library and calls it.
class VaultLibrary {
 public:
  using CallFunction = Caller::CallFunction;
  using FreeFunction = Caller::FreeFunction;

  // `relative_path` is below the build folder, e.g. "lib/libzenk_vault.so"
  // (library_path("lib") names the platform's file).
  explicit VaultLibrary(const std::string& relative_path = library_path("lib"))
      : library_(load(std::string(ZENK_BINARY_DIR) + "/" + relative_path)),
        caller_(reinterpret_cast<CallFunction>(library_.symbol("zv_call")),
                reinterpret_cast<FreeFunction>(library_.symbol("zv_free"))) {
    if (caller_.raw_call() == nullptr || caller_.raw_free() == nullptr) {
      ADD_FAILURE() << relative_path << " does not export zv_call and zv_free";
      std::abort();
    }
  }

  // Sends `request` and returns the reply text, freeing the buffer.
  std::string call(std::string_view request) const { return caller_.call(request); }

  const Caller& caller() const { return caller_; }
  CallFunction raw_call() const { return caller_.raw_call(); }
  FreeFunction raw_free() const { return caller_.raw_free(); }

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
  Caller caller_;
};

}  // namespace zenk::testing

#endif  // ZENK_TESTING_SUPPORT_VAULT_LIBRARY_H_
