#include "common/platform/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/platform/posix/file_writes.h"
#include "common/platform/posix/unique_fd.h"
#include "common/platform/process.h"
#include "common/platform/temp_file_names.h"

namespace zenk::platform {

namespace {

// Creates the new file beside `path` under the first free temp name, which
// it stores in `temp`. O_EXCL refuses anything already there (a file, a
// folder, a link, dangling or not), and such a name is skipped, not an
// error: the names are predictable, so a stray or planted entry must not
// stop the write.
std::expected<UniqueFd, int> create_new_file(const std::string& path, std::string& temp) {
  constexpr int kCreateNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  for (int attempt = 1;; ++attempt) {
    temp = internal::temp_file_name(path, TempFileKind::kReplacement, current_process_id(),
                                    internal::next_temp_number());
    UniqueFd fd(open_retrying(temp.c_str(), kCreateNew, 0644));
    if (fd) return fd;
    if (errno != EEXIST || attempt == internal::kTempNameAttempts) return std::unexpected(errno);
  }
}

// Writes, flushes and closes the new file `fd` at `temp`.
std::expected<void, int> write_new_file(UniqueFd fd, std::string_view bytes,
                                        const std::string& temp) noexcept {
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  auto written = write_all(fd.get(), data, temp);
  if (written) written = sync_and_close(std::move(fd), temp);
  if (!written) return std::unexpected(written.error().code);
  return {};
}

// The rename is on the disk once the folder's entries are: flush the folder
// (best effort; some file systems refuse to sync a folder).
void flush_folder_of(const std::string& path) noexcept {
  const std::size_t cut = path.find_last_of('/');
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  UniqueFd fd(open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) (void)::fsync(fd.get());
}

}  // namespace

std::expected<void, int> write_whole_file(const std::string& path,
                                          std::string_view bytes) noexcept {
  try {
    remove_stale_temp_files(path, TempFileKind::kReplacement);
    std::string temp;
    auto fd = create_new_file(path, temp);
    if (!fd) return std::unexpected(fd.error());
    auto written = write_new_file(*std::move(fd), bytes, temp);
    if (written && ::rename(temp.c_str(), path.c_str()) != 0) written = std::unexpected(errno);
    if (!written) {
      (void)::unlink(temp.c_str());
      return written;
    }
    flush_folder_of(path);
    return {};
  } catch (...) {
    return std::unexpected(ENOMEM);
  }
}

}  // namespace zenk::platform
