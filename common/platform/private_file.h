// Creating files that only their owner may read (secret key files).
#ifndef ZENK_COMMON_PLATFORM_PRIVATE_FILE_H_
#define ZENK_COMMON_PLATFORM_PRIVATE_FILE_H_

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace zenk::platform {

// write_new_private_file creates the file at `path` (UTF-8), readable and
// writable only by the current user (mode 0600 on POSIX), and writes `bytes`
// to it. It never replaces an existing file: a path that exists, even as a
// dangling link, fails with the OS error for "file exists". On a failure
// after creation the partly written file is removed. Errors are OS error
// codes for os_error_text().
[[nodiscard]] std::expected<void, int> write_new_private_file(
    const std::string& path, std::span<const std::uint8_t> bytes) noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_PRIVATE_FILE_H_
