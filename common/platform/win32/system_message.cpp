#include "common/platform/system_message.h"

#include <windows.h>

#include "common/platform/win32/utf16.h"

namespace zenk::platform {

std::optional<std::string> system_message(int code) {
  if (code == 0) return std::nullopt;
  // The system message table in the default language (language 0 lets
  // FormatMessageW choose it), inserts left as they are; the text keeps the
  // line break that the table ends it with.
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (n == 0 || buffer == nullptr) return std::nullopt;
  std::string text;
  try {
    text = win32::narrow(std::wstring_view(buffer, n));
  } catch (...) {
    ::LocalFree(buffer);
    throw;
  }
  ::LocalFree(buffer);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace zenk::platform
