// What a path names: a file, a folder or something else, and its size.
#ifndef ZENK_COMMON_PLATFORM_FILE_STATUS_H_
#define ZENK_COMMON_PLATFORM_FILE_STATUS_H_

#include <cstdint>
#include <expected>
#include <string>

namespace zenk::platform {

enum class FileKind : std::uint8_t {
  kFile,    // a regular file
  kFolder,  // a folder
  kOther,   // anything else that exists (device, pipe, socket)
};

struct FileStatus {
  FileKind kind = FileKind::kFile;
  std::uint64_t size = 0;  // in bytes; 0 for a folder
};

// file_status reads the metadata of the file at `path` (UTF-8), following
// symbolic links (stat; on Windows the metadata of the opened path, since
// GetFileAttributesExW would describe a link itself). Errors are OS error codes
// for os_error_text() (a missing file, a dangling link, no access).
[[nodiscard]] std::expected<FileStatus, int> file_status(const std::string& path) noexcept;

// is_existing_file is true when file_status succeeds and does not report a
// folder: "an existing file that is not a folder".
[[nodiscard]] bool is_existing_file(const std::string& path) noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_FILE_STATUS_H_
