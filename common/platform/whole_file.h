// Reading and writing a small file in one piece.
#ifndef ZENK_COMMON_PLATFORM_WHOLE_FILE_H_
#define ZENK_COMMON_PLATFORM_WHOLE_FILE_H_

#include <expected>
#include <string>
#include <string_view>

namespace zenk::platform {

// read_whole_file returns every byte of the file at `path` (UTF-8), read while
// other processes may still read and write it. A folder fails (EISDIR on
// POSIX, as Windows refuses to open one). Errors are OS error codes for
// os_error_text().
[[nodiscard]] std::expected<std::string, int> read_whole_file(const std::string& path);

// write_whole_file creates the file at `path` or truncates an existing one,
// writes all of `bytes` (retrying interrupted and partial writes) and closes
// it. Errors are OS error codes; a failure may leave a partly written file.
[[nodiscard]] std::expected<void, int> write_whole_file(const std::string& path,
                                                        std::string_view bytes) noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_WHOLE_FILE_H_
