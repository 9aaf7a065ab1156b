#include "common/platform/file_status.h"

#include <windows.h>

#include "common/platform/win32/unique_handle.h"
#include "common/platform/win32/utf16.h"

namespace zenk::platform {
namespace {

FileStatus status_from(DWORD attributes, DWORD size_high, DWORD size_low) noexcept {
  FileStatus status;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    status.kind = FileKind::kFolder;
  } else {
    status.kind = FileKind::kFile;
    status.size = (static_cast<std::uint64_t>(size_high) << 32) | size_low;
  }
  return status;
}

}  // namespace

std::expected<FileStatus, int> file_status(const std::string& path) noexcept {
  std::wstring wide;
  try {
    wide = win32::widen(path);
  } catch (...) {
    return std::unexpected(static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
  }
  // GetFileAttributesExW reports a symbolic link itself. Opening the path
  // (with no access asked, so no share mode of another holder is in the way,
  // and backup semantics, so folders open too) reaches what the link names;
  // a dangling link fails here as a missing file does.
  win32::UniqueHandle file(::CreateFileW(
      wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) {
    const DWORD error = ::GetLastError();
    // Some files (the paging file, for one) refuse even that open; their
    // attributes can still be read, and they are no links.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (error == ERROR_SHARING_VIOLATION &&
        ::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) &&
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      return status_from(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow);
    }
    return std::unexpected(static_cast<int>(error));
  }
  if (const DWORD type = ::GetFileType(file.get()); type != FILE_TYPE_DISK) {
    // A device or a pipe: it exists, but it is no file.
    return FileStatus{FileKind::kOther, 0};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) {
    return std::unexpected(static_cast<int>(::GetLastError()));
  }
  return status_from(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow);
}

bool is_existing_file(const std::string& path) noexcept {
  const auto status = file_status(path);
  return status.has_value() && status->kind != FileKind::kFolder;
}

}  // namespace zenk::platform
