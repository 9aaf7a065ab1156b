#include "common/platform/os_error.h"

#include <windows.h>

#include "common/platform/system_message.h"

namespace zenk::platform {

int last_os_error() noexcept { return static_cast<int>(::GetLastError()); }

std::string os_error_description(int code) {
  std::string text = system_message(code).value_or("unknown error");
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' ||
                           text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

std::string os_error_text(int code) {
  // Windows error codes are unsigned 32-bit values; show them as such.
  return os_error_description(code) + " (os error " +
         std::to_string(static_cast<DWORD>(code)) + ")";
}

}  // namespace zenk::platform
