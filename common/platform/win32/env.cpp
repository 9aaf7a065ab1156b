#include "common/platform/env.h"

#include <windows.h>

#include "common/platform/win32/utf16.h"

namespace zenk::platform {

std::optional<std::string> get_env(const char* name) {
  const std::wstring wide_name = win32::widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    // A variable that is set but empty also returns 0; only the error code
    // tells it from one that is not set.
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                              static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return win32::narrow(value);
    }
    value.resize(n);  // n is the size needed, terminator included
  }
}

bool set_env(const char* name, const std::string& value) {
  return ::SetEnvironmentVariableW(win32::widen(name).c_str(), win32::widen(value).c_str()) != 0;
}

bool unset_env(const char* name) {
  // Removing a variable that is not set is no failure.
  return ::SetEnvironmentVariableW(win32::widen(name).c_str(), nullptr) != 0 ||
         ::GetLastError() == ERROR_ENVVAR_NOT_FOUND;
}

}  // namespace zenk::platform
