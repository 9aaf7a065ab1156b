#include "common/platform/file_operations.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/platform/posix/file_writes.h"
#include "common/platform/posix/unique_fd.h"
#include "common/platform/process.h"
#include "common/platform/temp_file_names.h"

namespace zenk::platform {

std::expected<void, int> copy_file(const std::string& from, const std::string& to) noexcept {
  UniqueFd in(open_retrying(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return std::unexpected(errno);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return std::unexpected(errno);
  if (S_ISDIR(st.st_mode)) return std::unexpected(EISDIR);

  remove_stale_temp_files(to, TempFileKind::kCopy);
  // The temp folder may be shared with other users: never open a name that
  // someone else prepared (a link there would redirect the write), only a
  // file created here and now. A name that is taken (by a file, a folder or
  // a link) is skipped for the next one.
  constexpr int kCreateNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  std::string temp;
  UniqueFd out;
  for (int attempt = 1; !out; ++attempt) {
    try {
      temp = internal::temp_file_name(to, TempFileKind::kCopy, current_process_id(),
                                      internal::next_temp_number());
    } catch (...) {
      return std::unexpected(ENOMEM);
    }
    out = UniqueFd(open_retrying(temp.c_str(), kCreateNew, st.st_mode & 07777));
    if (!out && (errno != EEXIST || attempt == internal::kTempNameAttempts)) {
      return std::unexpected(errno);
    }
  }
  const auto fail = [&temp](int error) {
    ::unlink(temp.c_str());
    return std::unexpected(error);
  };
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) break;
    const std::span<const std::uint8_t> block(reinterpret_cast<const std::uint8_t*>(buffer),
                                              static_cast<std::size_t>(n));
    if (auto written = write_all(out.get(), block, temp); !written) {
      return fail(written.error().code);
    }
  }
  // The umask may have narrowed the mode at creation; give the copy the source's.
  if (::fchmod(out.get(), st.st_mode & 07777) != 0) return fail(errno);
  if (::close(out.release()) != 0 && errno != EINTR) return fail(errno);
  if (::rename(temp.c_str(), to.c_str()) != 0) return fail(errno);
  return {};
}

std::expected<void, int> delete_file(const std::string& path) noexcept {
  if (::unlink(path.c_str()) != 0) return std::unexpected(errno);
  return {};
}

std::expected<void, int> create_folders(const std::string& path) noexcept {
  if (path.empty()) return std::unexpected(ENOENT);
  // Create each prefix that ends before a separator, then the whole path.
  std::string prefix;
  try {
    prefix.reserve(path.size());
  } catch (...) {
    return std::unexpected(ENOMEM);
  }
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') {
      prefix.push_back(path[i]);
      continue;
    }
    if (!prefix.empty() && prefix.back() != '/') {
      if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(errno);
    }
    if (i < path.size()) prefix.push_back('/');
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(errno);
  if (!S_ISDIR(st.st_mode)) return std::unexpected(ENOTDIR);
  return {};
}

}  // namespace zenk::platform
