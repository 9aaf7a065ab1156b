#include "common/platform/mapped_file.h"

#include <windows.h>

#include <utility>

#include "common/platform/win32/unique_handle.h"
#include "common/platform/win32/utf16.h"

namespace zenk::platform {

std::expected<MappedFile, int> MappedFile::map(const std::string& path) noexcept {
  std::wstring wide;
  try {
    wide = win32::widen(path);
  } catch (...) {
    return std::unexpected(static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
  }
  win32::UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                                         nullptr));
  if (!file) return std::unexpected(win32::last_error());
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) return std::unexpected(win32::last_error());
  // An empty file cannot be mapped (CreateFileMappingW refuses it the same way).
  if (size.QuadPart <= 0) return std::unexpected(static_cast<int>(ERROR_FILE_INVALID));
  if (static_cast<std::uint64_t>(size.QuadPart) > SIZE_MAX) {
    return std::unexpected(static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
  }
  // The mapping object and the file handle may close at once: the view
  // keeps the section alive.
  win32::UniqueHandle mapping(::CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return std::unexpected(win32::last_error());
  const auto length = static_cast<std::size_t>(size.QuadPart);
  void* view = ::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, length);
  if (view == nullptr) return std::unexpected(win32::last_error());
  return MappedFile(static_cast<const std::uint8_t*>(view), length);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() { unmap(); }

void MappedFile::unmap() noexcept {
  if (data_ != nullptr) ::UnmapViewOfFile(data_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace zenk::platform
