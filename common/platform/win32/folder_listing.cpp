#include "common/platform/folder_listing.h"

#include <windows.h>

#include <cstdint>
#include <utility>

#include "common/platform/win32/utf16.h"

namespace zenk::platform {
namespace {

// Closes a search handle of FindFirstFileExW.
class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) noexcept : handle_(handle) {}
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  ~FindHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::FindClose(handle_);
  }
  HANDLE get() const noexcept { return handle_; }

 private:
  HANDLE handle_;
};

EntryKind kind_of(const WIN32_FIND_DATAW& data) noexcept {
  // A reparse point whose tag is a name surrogate (a symbolic link, a
  // junction) stands for another path: never descended into, whatever it
  // points to. Other reparse points (placeholders of cloud files, for one)
  // are the folders or files they look like.
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      IsReparseTagNameSurrogate(data.dwReserved0)) {
    return EntryKind::kLink;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kFolder;
  return EntryKind::kOther;
}

}  // namespace

std::expected<std::vector<FolderEntry>, int> list_folder(const std::string& path) {
  std::wstring pattern = win32::widen(path);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  // The basic information level skips the short 8.3 names; the pattern "*"
  // matches hidden and system entries too.
  WIN32_FIND_DATAW data{};
  FindHandle search(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH));
  std::vector<FolderEntry> entries;
  if (search.get() == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // Nothing matched: an empty folder (a root has no "." or ".."), as long
    // as the folder itself is there.
    if (error == ERROR_FILE_NOT_FOUND) {
      const DWORD attributes = ::GetFileAttributesW(pattern.substr(0, pattern.size() - 1).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return entries;
      }
      return std::unexpected(static_cast<int>(ERROR_PATH_NOT_FOUND));
    }
    return std::unexpected(static_cast<int>(error));
  }
  for (;;) {
    const std::wstring_view name(data.cFileName);
    if (name != L"." && name != L"..") {
      FolderEntry entry{win32::narrow(name), kind_of(data)};
      if (entry.kind == EntryKind::kOther) {
        entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      }
      entries.push_back(std::move(entry));
    }
    if (!::FindNextFileW(search.get(), &data)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_NO_MORE_FILES) return entries;
      return std::unexpected(static_cast<int>(error));
    }
  }
}

}  // namespace zenk::platform
