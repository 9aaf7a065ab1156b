#include "common/platform/mapped_file.h"

#include <windows.h>

#include <cstdint>
#include <utility>

#include "common/platform/win32/unique_handle.h"

namespace zenk::platform {

std::expected<MappedFile, int> MappedFile::map(const ReadOnlyFile& file) noexcept {
  const auto size = file.size();
  if (!size) return std::unexpected(size.error());
  // An empty file cannot be mapped (CreateFileMappingW refuses it the same way).
  if (*size == 0) return std::unexpected(static_cast<int>(ERROR_FILE_INVALID));
  if (*size > SIZE_MAX) return std::unexpected(static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
  // The mapping object may close at once, and the file after it: the view
  // keeps the section alive.
  win32::UniqueHandle mapping(::CreateFileMappingW(reinterpret_cast<HANDLE>(file.handle_), nullptr,
                                                   PAGE_READONLY, 0, 0, nullptr));
  if (!mapping) return std::unexpected(win32::last_error());
  const auto length = static_cast<std::size_t>(*size);
  void* view = ::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, length);
  if (view == nullptr) return std::unexpected(win32::last_error());
  return MappedFile(static_cast<const std::uint8_t*>(view), length);
}

void MappedFile::unmap() noexcept {
  if (data_ != nullptr) ::UnmapViewOfFile(data_);
  data_ = nullptr;
  size_ = 0;
}

void MappedFile::prefetch(const ReadOnlyFile&) const noexcept {
  // Starts reading the missing pages in the background and returns; a hint,
  // so a failure changes nothing.
  if (data_ == nullptr) return;
  WIN32_MEMORY_RANGE_ENTRY range{const_cast<std::uint8_t*>(data_), size_};
  ::PrefetchVirtualMemory(::GetCurrentProcess(), 1, &range, 0);
}

void MappedFile::prefetch_if_not_cached(const ReadOnlyFile&) const noexcept {}

}  // namespace zenk::platform
