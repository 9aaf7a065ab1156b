/*
 * Sorts what stat finds into folder, regular file or other, and bases the existence test on that
 * result.
 */
#include "common/platform/file_status.h"

#include <errno.h>
#include <sys/stat.h>

namespace zenk::platform {

std::expected<FileStatus, int> file_status(const std::string& path) noexcept {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(errno);
  FileStatus status;
  if (S_ISDIR(st.st_mode)) {
    status.kind = FileKind::kFolder;
  } else if (S_ISREG(st.st_mode)) {
    status.kind = FileKind::kFile;
    status.size = static_cast<std::uint64_t>(st.st_size);
  } else {
    // The size stays 0, since st_size is no dependable length for a device or pipe.
    status.kind = FileKind::kOther;
  }
  return status;
}

bool is_existing_file(const std::string& path) noexcept {
  const auto status = file_status(path);
  // A device or pipe passes; a stat error, even denied access, gives false.
  return status.has_value() && status->kind != FileKind::kFolder;
}

}  // namespace zenk::platform
