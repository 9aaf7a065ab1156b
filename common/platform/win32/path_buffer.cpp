#include "common/platform/path_buffer.h"

#include <windows.h>
#include <shlwapi.h>

#include <vector>

#include "common/platform/win32/utf16.h"

namespace zenk::platform {

std::expected<std::string, int> own_path_in_buffer(std::size_t buffer_units) {
  if (buffer_units == 0 || buffer_units > 0xFFFF'FFFF) {
    return std::unexpected(static_cast<int>(ERROR_INVALID_PARAMETER));
  }
  std::vector<wchar_t> buffer(buffer_units);
  ::SetLastError(ERROR_SUCCESS);
  const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer_units));
  if (n == 0) return std::unexpected(static_cast<int>(::GetLastError()));
  // A full buffer means a cut path only when the system says so; a return
  // of the buffer's size without that error is accepted as it is.
  if (n == buffer_units && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    return std::unexpected(static_cast<int>(ERROR_INSUFFICIENT_BUFFER));
  }
  return win32::narrow(std::wstring_view(buffer.data(), n));
}

bool remove_file_spec(std::string& path) {
  // PathRemoveFileSpecW works in place on a MAX_PATH buffer.
  std::wstring wide = win32::widen(path);
  if (wide.size() >= MAX_PATH) return false;
  wchar_t buffer[MAX_PATH] = {};
  wide.copy(buffer, wide.size());
  if (!::PathRemoveFileSpecW(buffer)) return false;
  path = win32::narrow(buffer);
  return true;
}

bool append_path_component(std::string& path, std::string_view name,
                           std::size_t buffer_units) {
  const std::wstring folder = win32::widen(path);
  const std::wstring more = win32::widen(name);
  // PathAppendW needs a MAX_PATH buffer and fails when the result would not
  // fit into it; a smaller limit is checked here the same way.
  if (buffer_units > MAX_PATH || folder.size() >= MAX_PATH) return false;
  wchar_t buffer[MAX_PATH] = {};
  folder.copy(buffer, folder.size());
  if (!::PathAppendW(buffer, more.c_str())) return false;
  const std::wstring_view result(buffer);
  if (result.size() + 1 > buffer_units) return false;
  path = win32::narrow(result);
  return true;
}

}  // namespace zenk::platform
