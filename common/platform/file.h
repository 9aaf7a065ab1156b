// Reading a file in pieces without keeping others from using it.
#ifndef ZENK_COMMON_PLATFORM_FILE_H_
#define ZENK_COMMON_PLATFORM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace zenk::platform {

// The error of ReadOnlyFile::open for a path that names no regular file
// (POSIX: ENXIO; Windows: ERROR_BAD_FILE_TYPE).
#if defined(_WIN32)
inline constexpr int kNotARegularFile = 222;
#else
inline constexpr int kNotARegularFile = 6;
#endif

// ReadOnlyFile is an open file, read from its start towards its end. Other
// processes may read, write, rename and delete the file while it is open
// (on Windows it is opened with every share mode). Move-only; the destructor
// closes it. Errors are OS error codes for os_error_text().
class ReadOnlyFile {
 public:
  // open opens the file at `path` (UTF-8, links followed) for reading, and
  // only a regular file: a FIFO, a device, a socket (Windows: anything that
  // is not a disk file, such as a pipe or a console) fails with
  // kNotARegularFile and a folder with the system's own code, so a read
  // never waits for a writer or runs on without end. The open itself never
  // waits either (O_NONBLOCK on POSIX, so a FIFO without a writer does not
  // hold it up; the flag changes nothing for a regular file).
  [[nodiscard]] static std::expected<ReadOnlyFile, int> open(const std::string& path) noexcept;

  // open_any opens whatever `path` names except a folder, waiting in the
  // open as the system does (a FIFO until a writer comes): for tools whose
  // user may hand them a pipe, never for the products' own files.
  [[nodiscard]] static std::expected<ReadOnlyFile, int> open_any(const std::string& path) noexcept;

  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // read fills the front of `out` with the next bytes of the file and returns
  // how many it wrote: at least one unless the end of the file is reached
  // (then 0) or `out` is empty. Interrupted reads are retried.
  [[nodiscard]] std::expected<std::size_t, int> read(std::span<std::uint8_t> out) noexcept;

  // size is the file's current length in bytes; it may change while the
  // file is open.
  [[nodiscard]] std::expected<std::uint64_t, int> size() const noexcept;

 private:
  friend class MappedFile;  // maps the open file through its handle

  explicit ReadOnlyFile(std::intptr_t handle) noexcept : handle_(handle) {}
  void close() noexcept;

  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;  // a file descriptor here, a HANDLE on Windows
};

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_FILE_H_
