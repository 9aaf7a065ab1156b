#include "common/platform/mapped_file.h"

#include <errno.h>
#include <stdint.h>
#include <sys/mman.h>

#include <utility>

namespace zenk::platform {

std::expected<MappedFile, int> MappedFile::map(const ReadOnlyFile& file) noexcept {
  const auto length = file.size();
  if (!length) return std::unexpected(length.error());
  if (*length == 0) return std::unexpected(EINVAL);
  if (*length > SIZE_MAX) return std::unexpected(ENOMEM);
  const auto size = static_cast<std::size_t>(*length);
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, static_cast<int>(file.handle_), 0);
  if (data == MAP_FAILED) return std::unexpected(errno);
  // No access hint: a fault reads ahead around itself already, and changing
  // the view's flags (MADV_SEQUENTIAL) would take the address space's lock
  // for writing, which every other thread's faults and mappings wait for.
  return MappedFile(static_cast<const std::uint8_t*>(data), size);
}

void MappedFile::unmap() noexcept {
  if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

void MappedFile::prefetch() const noexcept {
  // Starts reading the missing pages in the background and returns; a hint,
  // so a failure changes nothing.
  if (data_ != nullptr) ::madvise(const_cast<std::uint8_t*>(data_), size_, MADV_WILLNEED);
}

void MappedFile::prefetch_if_not_cached() const noexcept {
  // Faults read ahead only a little around themselves, one fault at a time
  // per thread; a file not yet in memory is asked for all at once.
  if (data_ == nullptr) return;
  unsigned char first_page = 0;
  if (::mincore(const_cast<std::uint8_t*>(data_), 1, &first_page) == 0 && (first_page & 1) == 0) {
    prefetch();
  }
}

}  // namespace zenk::platform
