// Reading and writing a small file in one piece.
#ifndef ZENK_COMMON_PLATFORM_WHOLE_FILE_H_
#define ZENK_COMMON_PLATFORM_WHOLE_FILE_H_

#include <cstddef>
#include <expected>
#include <limits>
#include <string>
#include <string_view>

namespace zenk::platform {

// read_whole_file returns every byte of the regular file at `path` (UTF-8),
// read while other processes may still read and write it. It opens the path
// as ReadOnlyFile::open does, so the open never waits and anything but a
// regular file fails (kNotARegularFile; a folder with the system's own
// code). A file longer than `max_bytes` fails with kFileTooLong before it
// is read, and one that grows past it while being read fails as soon as it
// does. Errors are OS error codes for os_error_text().
[[nodiscard]] std::expected<std::string, int> read_whole_file(
    const std::string& path, std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// The error of read_whole_file for a file longer than its limit (POSIX:
// EFBIG; Windows: ERROR_FILE_TOO_LARGE).
#if defined(_WIN32)
inline constexpr int kFileTooLong = 223;
#else
inline constexpr int kFileTooLong = 27;
#endif

// write_whole_file makes the file at `path` hold exactly `bytes`, whether or
// not it exists: the bytes go to a new file in the same folder (a temp name
// of TempFileKind::kReplacement, `path` plus ".new-PID-N", created
// exclusively; a name that something already holds is skipped for the next
// one, up to internal::kTempNameAttempts names), which is flushed to the
// disk and then renamed over `path` (rename on POSIX, then the folder is
// flushed too; MoveFileExW with MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH on Windows). Readers see the old contents or the
// new ones, never a part. On any failure (a full disk, a file size limit,
// `path` naming a folder) the old file stays as it was and the new file is
// deleted. Before it writes, it removes the new files that earlier writes
// of `path` left when their process was killed (remove_stale_temp_files).
// Errors are OS error codes.
[[nodiscard]] std::expected<void, int> write_whole_file(const std::string& path,
                                                        std::string_view bytes) noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_WHOLE_FILE_H_
