#include "common/platform/executable_path.h"

#include <windows.h>

#include "common/platform/win32/utf16.h"

namespace zenk::platform {

std::optional<std::string> executable_path() {
  // GetModuleFileNameW truncates silently when the buffer is too small, so
  // grow it until the path and its terminator fit (32,767 units at most).
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::nullopt;
    if (n < path.size()) {
      path.resize(n);
      return win32::narrow(path);
    }
    if (path.size() >= 32768) return std::nullopt;
    path.resize(path.size() * 2);
  }
}

}  // namespace zenk::platform
