#include "common/platform/file_operations.h"

#include <windows.h>

#include "common/platform/process.h"
#include "common/platform/temp_file_names.h"
#include "common/platform/win32/name_taken.h"
#include "common/platform/win32/utf16.h"

namespace zenk::platform {
namespace {

std::unexpected<int> last_error() noexcept {
  return std::unexpected(static_cast<int>(::GetLastError()));
}

// The length of the part of `path` that is a root and is never created: a
// drive ("C:" or "C:\"), a UNC share ("\\server\share\"), or a leading
// separator.
std::size_t root_length(const std::wstring& path) noexcept {
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (path.size() >= 2 && path[1] == L':') {
    return path.size() >= 3 && separator(path[2]) ? 3 : 2;
  }
  if (path.size() >= 2 && separator(path[0]) && separator(path[1])) {
    // \\server\share\ (or \\?\C:\ and the like): skip two components.
    std::size_t i = 2;
    for (int component = 0; component < 2 && i < path.size(); ++component) {
      while (i < path.size() && !separator(path[i])) ++i;
      if (i < path.size()) ++i;
    }
    return i;
  }
  return !path.empty() && separator(path[0]) ? 1 : 0;
}

}  // namespace

std::expected<void, int> copy_file(const std::string& from, const std::string& to) noexcept {
  try {
    remove_stale_temp_files(to, TempFileKind::kCopy);
    const std::wstring source = win32::widen(from);
    const std::wstring target = win32::widen(to);
    // CopyFileExW keeps the source's attributes. The copy is made under a
    // name of its own, created here and now (a name that is taken, by a
    // file, a folder or a link, is skipped for the next one), and then
    // renamed over `to`: a file or link planted at `to` is replaced, never
    // written through.
    std::wstring temp;
    for (int attempt = 1;; ++attempt) {
      temp = win32::widen(internal::temp_file_name(to, TempFileKind::kCopy, current_process_id(),
                                                   internal::next_temp_number()));
      if (::CopyFileExW(source.c_str(), temp.c_str(), nullptr, nullptr, nullptr,
                        COPY_FILE_FAIL_IF_EXISTS)) {
        break;
      }
      const DWORD error = ::GetLastError();
      if (!win32::name_taken(error, temp) || attempt == internal::kTempNameAttempts) {
        return std::unexpected(static_cast<int>(error));
      }
    }
    if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      const DWORD error = ::GetLastError();
      ::DeleteFileW(temp.c_str());
      return std::unexpected(static_cast<int>(error));
    }
    return {};
  } catch (...) {
    return std::unexpected(static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
  }
}

std::expected<void, int> delete_file(const std::string& path) noexcept {
  try {
    if (!::DeleteFileW(win32::widen(path).c_str())) return last_error();
    return {};
  } catch (...) {
    return std::unexpected(static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
  }
}

std::expected<void, int> create_folders(const std::string& path) noexcept {
  try {
    const std::wstring wide = win32::widen(path);
    if (wide.empty()) return std::unexpected(static_cast<int>(ERROR_PATH_NOT_FOUND));
    // CreateDirectoryW makes one folder; make each missing one from the
    // root down. One that exists already is fine at every level.
    const std::size_t root = root_length(wide);
    for (std::size_t i = root; i <= wide.size(); ++i) {
      if (i < wide.size() && wide[i] != L'\\' && wide[i] != L'/') continue;
      if (i == root || wide[i - 1] == L'\\' || wide[i - 1] == L'/') continue;
      const std::wstring prefix = wide.substr(0, i);
      if (!::CreateDirectoryW(prefix.c_str(), nullptr) &&
          ::GetLastError() != ERROR_ALREADY_EXISTS) {
        // Some shares and redirected folders answer an existing folder with
        // another error (access denied); a folder that is there will do.
        const DWORD error = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(prefix.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
          return std::unexpected(static_cast<int>(error));
        }
      }
    }
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
    // A file of that name is in the way.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return std::unexpected(static_cast<int>(ERROR_ALREADY_EXISTS));
    }
    return {};
  } catch (...) {
    return std::unexpected(static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
  }
}

}  // namespace zenk::platform
