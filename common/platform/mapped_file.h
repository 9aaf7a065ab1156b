// A whole file mapped read-only into memory.
#ifndef ZENK_COMMON_PLATFORM_MAPPED_FILE_H_
#define ZENK_COMMON_PLATFORM_MAPPED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "common/platform/file.h"

namespace zenk::platform {

// MappedFile is a read-only view of a file's contents: the length of an open
// file taken at that moment, all of it mapped; the view stays valid until
// the object dies, whether or not the file stays open. Move-only. Should another process
// shorten the file meanwhile, reading the lost tail faults (SIGBUS here, an
// in-page exception on Windows); callers map only files that are not being
// written, such as an installation's own files.
class MappedFile {
 public:
  // map maps `file`, which callers have opened anyway (so that a file is
  // opened once, however it is then read). An empty file or one that cannot
  // be mapped is an error (an OS error code for os_error_text()); callers
  // that want empty files read them instead.
  [[nodiscard]] static std::expected<MappedFile, int> map(const ReadOnlyFile& file) noexcept;

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::span<const std::uint8_t> bytes() const noexcept { return {data_, size_}; }

  // prefetch asks the system to start reading the pages behind the view in
  // the background, for a view that several threads will read in different
  // places at once, and returns at once. `file` is the open file the view was
  // mapped from. A hint: how far ahead it reads is the system's choice (Linux
  // reads up to its read-ahead window), and one that ignores it only loses
  // speed. On Linux the hint goes to the file (posix_fadvise), not the view
  // (madvise): the view's form would take the address space's lock, which
  // other threads' mappings and page faults wait for.
  void prefetch(const ReadOnlyFile& file) const noexcept;

  // prefetch_if_not_cached is prefetch() for a view that one thread will
  // read from start to end, when the file's first page is not in memory yet
  // (a file read since the system started is left alone, so that the hint
  // costs no time there). Linux tells with a read of one byte that must not
  // wait (RWF_NOWAIT), again without the address space's lock (mincore takes
  // it); Windows has no such cheap test, and leaves the reading to its own
  // read-ahead.
  void prefetch_if_not_cached(const ReadOnlyFile& file) const noexcept;

 private:
  MappedFile(const std::uint8_t* data, std::size_t size) noexcept : data_(data), size_(size) {}
  void unmap() noexcept;

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_MAPPED_FILE_H_
