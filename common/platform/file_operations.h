// Copying and deleting files and creating folders.
#ifndef ZENK_COMMON_PLATFORM_FILE_OPERATIONS_H_
#define ZENK_COMMON_PLATFORM_FILE_OPERATIONS_H_

#include <expected>
#include <string>

namespace zenk::platform {

// copy_file copies the file at `from` to `to` (UTF-8 paths), replacing a file
// that exists there. The copy keeps the source's permission bits (so a copied
// program stays executable), as CopyFileExW keeps the attributes. `to` is
// written under a new temporary name beside it (TempFileKind::kCopy, `to`
// plus ".part-PID-N", created exclusively, never through an existing file or
// link of that name: a name that something already holds is skipped for the
// next one) and renamed into place, so a running program of that name is
// never overwritten in place and a link planted at `to` is replaced, not
// followed. Before it copies, it removes the partial copies to `to` that
// killed processes left (remove_stale_temp_files). Errors are OS error codes
// for os_error_text().
[[nodiscard]] std::expected<void, int> copy_file(const std::string& from,
                                                 const std::string& to) noexcept;

// delete_file removes the file (or link) at `path`; never a folder.
[[nodiscard]] std::expected<void, int> delete_file(const std::string& path) noexcept;

// create_folders creates the folder at `path` with every missing parent. A
// folder that already exists is success; a file in the way is an error.
[[nodiscard]] std::expected<void, int> create_folders(const std::string& path) noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_FILE_OPERATIONS_H_
