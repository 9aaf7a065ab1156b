#include "common/platform/file.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "common/platform/win32/utf16.h"

namespace zenk::platform {
namespace {

HANDLE as_handle(std::intptr_t handle) noexcept { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

namespace {

static_assert(kNotARegularFile == ERROR_BAD_FILE_TYPE);

std::expected<HANDLE, int> open_for_reading(const std::string& path) noexcept {
  // A NUL would end the name early, so another file would be opened.
  if (path.find('\0') != std::string::npos) return std::unexpected(static_cast<int>(ERROR_INVALID_NAME));
  std::wstring wide;
  try {
    wide = win32::widen(path);
  } catch (...) {
    return std::unexpected(static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
  }
  // Every share mode: others may read, write, rename and delete the file
  // while it is read. Without FILE_FLAG_BACKUP_SEMANTICS a folder does not
  // open (ERROR_ACCESS_DENIED). Every reader reads from the front to the
  // end, which the sequential-scan hint tells the cache.
  const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(static_cast<int>(::GetLastError()));
  return file;
}

}  // namespace

std::expected<ReadOnlyFile, int> ReadOnlyFile::open(const std::string& path) noexcept {
  auto file = open_for_reading(path);
  if (!file) return std::unexpected(file.error());
  // A pipe, a console or another device opens like a file; only a disk
  // file is read.
  if (::GetFileType(*file) != FILE_TYPE_DISK) {
    ::CloseHandle(*file);
    return std::unexpected(kNotARegularFile);
  }
  return ReadOnlyFile(reinterpret_cast<std::intptr_t>(*file));
}

std::expected<ReadOnlyFile, int> ReadOnlyFile::open_any(const std::string& path) noexcept {
  auto file = open_for_reading(path);
  if (!file) return std::unexpected(file.error());
  return ReadOnlyFile(reinterpret_cast<std::intptr_t>(*file));
}

void ReadOnlyFile::close() noexcept {
  if (handle_ != kClosed) ::CloseHandle(as_handle(handle_));
  handle_ = kClosed;
}

std::expected<std::size_t, int> ReadOnlyFile::read(std::span<std::uint8_t> out) noexcept {
  if (handle_ == kClosed) return std::unexpected(static_cast<int>(ERROR_INVALID_HANDLE));
  if (out.empty()) return 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size(), 1u << 30));
  DWORD n = 0;
  if (!::ReadFile(as_handle(handle_), out.data(), want, &n, nullptr)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    return std::unexpected(static_cast<int>(error));
  }
  return static_cast<std::size_t>(n);
}

std::expected<std::uint64_t, int> ReadOnlyFile::size() const noexcept {
  if (handle_ == kClosed) return std::unexpected(static_cast<int>(ERROR_INVALID_HANDLE));
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(as_handle(handle_), &size)) {
    return std::unexpected(static_cast<int>(::GetLastError()));
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

}  // namespace zenk::platform
