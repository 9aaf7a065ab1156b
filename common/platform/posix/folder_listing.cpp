#include "common/platform/folder_listing.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>

namespace zenk::platform {
namespace {

struct CloseDir {
  void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, CloseDir>;

}  // namespace

std::expected<std::vector<FolderEntry>, int> list_folder(const std::string& path) {
  DirHandle dir(::opendir(path.c_str()));
  if (!dir) return std::unexpected(errno);
  std::vector<FolderEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return std::unexpected(errno);
      return entries;
    }
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      // Some file systems do not fill d_type; ask without following links.
      struct stat st {};
      if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::unexpected(errno);
      }
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    FolderEntry out{entry->d_name, EntryKind::kOther};
    if (type == DT_DIR) out.kind = EntryKind::kFolder;
    if (type == DT_LNK) out.kind = EntryKind::kLink;
    if (out.kind == EntryKind::kOther) {
      struct stat st {};
      if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(st.st_mode)) {
        out.size = static_cast<std::uint64_t>(st.st_size);
      }
    }
    entries.push_back(std::move(out));
  }
}

}  // namespace zenk::platform
