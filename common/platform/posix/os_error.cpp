#include "common/platform/os_error.h"

#include <errno.h>
#include <string.h>

namespace zenk::platform {

int last_os_error() noexcept { return errno; }

std::string os_error_description(int code) {
  char buffer[256];
  // The GNU strerror_r may return a static string instead of filling buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  std::string result = text != nullptr ? text : "unknown error";
  while (!result.empty() && (result.back() == ' ' || result.back() == '\n' ||
                             result.back() == '\r' || result.back() == '\t')) {
    result.pop_back();
  }
  return result;
}

std::string os_error_text(int code) {
  return os_error_description(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace zenk::platform
