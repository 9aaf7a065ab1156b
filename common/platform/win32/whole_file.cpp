#include "common/platform/whole_file.h"

#include <windows.h>

#include <algorithm>

#include "common/platform/replacement_name.h"
#include "common/platform/win32/unique_handle.h"
#include "common/platform/win32/utf16.h"

namespace zenk::platform {

namespace {

// Writes, flushes and closes the new file at `temp`.
std::expected<void, int> write_new_file(const std::wstring& temp, std::string_view bytes) noexcept {
  win32::UniqueHandle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::unexpected(win32::last_error());
  while (!bytes.empty()) {
    DWORD n = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!::WriteFile(file.get(), bytes.data(), piece, &n, nullptr)) {
      return std::unexpected(win32::last_error());
    }
    bytes.remove_prefix(n);
  }
  if (!::FlushFileBuffers(file.get())) return std::unexpected(win32::last_error());
  if (!::CloseHandle(file.release())) return std::unexpected(win32::last_error());
  return {};
}

}  // namespace

std::expected<void, int> write_whole_file(const std::string& path,
                                          std::string_view bytes) noexcept {
  std::wstring wide;
  std::wstring temp;
  try {
    wide = win32::widen(path);
    temp = win32::widen(internal::replacement_name(path));
  } catch (...) {
    return std::unexpected(static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
  }
  auto written = write_new_file(temp, bytes);
  if (written && !::MoveFileExW(temp.c_str(), wide.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    written = std::unexpected(win32::last_error());
  }
  if (!written) (void)::DeleteFileW(temp.c_str());
  return written;
}

}  // namespace zenk::platform
