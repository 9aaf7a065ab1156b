#include "common/platform/mapped_file.h"

#include <errno.h>
#include <stdint.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>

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

void MappedFile::prefetch(const ReadOnlyFile& file) const noexcept {
  // Starts reading the missing pages in the background and returns; a hint,
  // so a failure changes nothing.
  if (data_ == nullptr) return;
  (void)::posix_fadvise(static_cast<int>(file.handle_), 0, static_cast<off_t>(size_),
                        POSIX_FADV_WILLNEED);
}

void MappedFile::prefetch_if_not_cached(const ReadOnlyFile& file) const noexcept {
  // Faults read ahead only a little around themselves, one fault at a time
  // per thread; a file not yet in memory is asked for all at once. EAGAIN
  // says the first page is not cached; a system or file system that cannot
  // tell (EOPNOTSUPP) gets the hint too, which costs little when the pages
  // are there.
  if (data_ == nullptr) return;
  std::uint8_t first_byte = 0;
  iovec one{&first_byte, 1};
  if (::preadv2(static_cast<int>(file.handle_), &one, 1, 0, RWF_NOWAIT) < 0 && errno != EINTR) {
    prefetch(file);
  }
}

}  // namespace zenk::platform
