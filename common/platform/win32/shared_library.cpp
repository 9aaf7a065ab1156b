#include "common/platform/shared_library.h"

#include <windows.h>

#include "common/platform/os_error.h"
#include "common/platform/win32/utf16.h"

namespace zenk::platform {

std::expected<SharedLibrary, std::string> SharedLibrary::open(const std::string& path) {
  // The library's own folder is searched for its dependencies, not the
  // folder of the program that loads it. That search order is defined for
  // a full path only, so a relative one is made full first (and a bare
  // name is never looked for along the DLL search path).
  const std::wstring wide = win32::widen(path);
  const DWORD units = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(units, L'\0');
  const DWORD written =
      units == 0 ? 0 : ::GetFullPathNameW(wide.c_str(), units, full.data(), nullptr);
  if (written == 0 || written >= units) {
    return std::unexpected(path + ": " + os_error_text(last_os_error()));
  }
  full.resize(written);
  HMODULE module = ::LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    return std::unexpected(path + ": " + os_error_text(last_os_error()));
  }
  return SharedLibrary(static_cast<void*>(module));
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) ::FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::symbol(const char* name) const noexcept {
  FARPROC found = ::GetProcAddress(static_cast<HMODULE>(handle_), name);
  return reinterpret_cast<void*>(found);
}

}  // namespace zenk::platform
