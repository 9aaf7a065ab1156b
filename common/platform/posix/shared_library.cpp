#include "common/platform/shared_library.h"

#include <dlfcn.h>

namespace zenk::platform {

std::expected<SharedLibrary, std::string> SharedLibrary::open(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    return std::unexpected(std::string(error != nullptr ? error : "cannot load " + path));
  }
  return SharedLibrary(handle);
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* SharedLibrary::symbol(const char* name) const noexcept {
  return dlsym(handle_, name);
}

}  // namespace zenk::platform
