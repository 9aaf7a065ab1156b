#include "common/platform/system_message.h"

#include <string.h>

namespace zenk::platform {

std::optional<std::string> system_message(int code) {
  // strerror_r invents "Unknown error N" for numbers it does not know;
  // strerrorname_np tells those apart, the way FormatMessageW fails for a
  // code without a message.
  if (code == 0 || ::strerrorname_np(code) == nullptr) return std::nullopt;
  char buffer[256];
  // The GNU strerror_r may return a static string instead of filling buffer.
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  if (text == nullptr || *text == '\0') return std::nullopt;
  return std::string(text);
}

}  // namespace zenk::platform
