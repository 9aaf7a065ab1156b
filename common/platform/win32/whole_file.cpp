#include "common/platform/whole_file.h"

#include <windows.h>

#include <algorithm>

#include "common/platform/replacement_name.h"
#include "common/platform/win32/unique_handle.h"
#include "common/platform/win32/utf16.h"

namespace zenk::platform {

std::expected<std::string, int> read_whole_file(const std::string& path) {
  const std::wstring wide = win32::widen(path);
  // Others may go on reading, writing and deleting the file meanwhile. A
  // folder does not open without backup semantics (ERROR_ACCESS_DENIED).
  win32::UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::unexpected(win32::last_error());
  std::string out;
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 &&
      static_cast<std::uint64_t>(size.QuadPart) < out.max_size()) {
    out.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return out;
      return std::unexpected(win32::last_error());
    }
    if (n == 0) return out;
    out.append(buffer, n);
  }
}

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
