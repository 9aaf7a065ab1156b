#include "common/platform/whole_file.h"

#include <windows.h>

#include <algorithm>

#include "common/platform/process.h"
#include "common/platform/temp_file_names.h"
#include "common/platform/win32/name_taken.h"
#include "common/platform/win32/unique_handle.h"
#include "common/platform/win32/utf16.h"

namespace zenk::platform {

namespace {

// Creates the new file beside `path` under the first free temp name, which
// it stores in `temp`. CREATE_NEW refuses anything already there, and such a
// name is skipped, not an error: the names are predictable, so a stray or
// planted entry must not stop the write.
std::expected<win32::UniqueHandle, int> create_new_file(const std::string& path,
                                                        std::wstring& temp) {
  for (int attempt = 1;; ++attempt) {
    temp = win32::widen(internal::temp_file_name(path, TempFileKind::kReplacement,
                                                 current_process_id(),
                                                 internal::next_temp_number()));
    win32::UniqueHandle file(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return file;
    const DWORD error = ::GetLastError();
    if (!win32::name_taken(error, temp) || attempt == internal::kTempNameAttempts) {
      return std::unexpected(static_cast<int>(error));
    }
  }
}

// Writes, flushes and closes the new file `file`.
std::expected<void, int> write_new_file(win32::UniqueHandle file, std::string_view bytes) noexcept {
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
  remove_stale_temp_files(path, TempFileKind::kReplacement);
  std::wstring wide;
  std::wstring temp;
  std::expected<win32::UniqueHandle, int> file;
  try {
    wide = win32::widen(path);
    file = create_new_file(path, temp);
  } catch (...) {
    return std::unexpected(static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
  }
  if (!file) return std::unexpected(file.error());
  auto written = write_new_file(*std::move(file), bytes);
  if (written && !::MoveFileExW(temp.c_str(), wide.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    written = std::unexpected(win32::last_error());
  }
  if (!written) (void)::DeleteFileW(temp.c_str());
  return written;
}

}  // namespace zenk::platform
