// Writing a file's bytes and making them durable, shared by the POSIX
// implementation files that write files (and the POSIX device key store).
#ifndef ZENK_COMMON_PLATFORM_POSIX_FILE_WRITES_H_
#define ZENK_COMMON_PLATFORM_POSIX_FILE_WRITES_H_

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "common/platform/os_error.h"
#include "common/platform/posix/unique_fd.h"

namespace zenk::platform {

// write_all writes every byte of `bytes` to `fd`, retrying after a signal
// and after a partial write. On failure the error is the write's, with
// `path`, the file that `fd` is open on, for the message.
[[nodiscard]] std::expected<void, OsError> write_all(int fd, std::span<const std::uint8_t> bytes,
                                                     std::string_view path) noexcept;

// sync_and_close flushes the file `fd` (open on `path`) to the disk and
// closes it; the error names the step that failed ("fsync" or "close").
// A close that a signal interrupts has still closed the file, and its data
// was flushed before: that is no failure.
[[nodiscard]] std::expected<void, OsError> sync_and_close(UniqueFd fd,
                                                          std::string_view path) noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_POSIX_FILE_WRITES_H_
