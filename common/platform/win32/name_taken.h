// Telling a temp name that is taken from a create that failed for another
// reason, shared by the Windows atomic writes.
#ifndef ZENK_COMMON_PLATFORM_WIN32_NAME_TAKEN_H_
#define ZENK_COMMON_PLATFORM_WIN32_NAME_TAKEN_H_

#include <windows.h>

#include <string>

namespace zenk::platform::win32 {

// name_taken is true when creating a new file at `path` failed with `error`
// because something is there already: a file or link ("exists"), or a
// folder or other reparse point, which refuses with "access denied"
// instead. An access denied for a name that is free (a folder the user may
// not write to) is a real failure.
inline bool name_taken(DWORD error, const std::wstring& path) noexcept {
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
}

}  // namespace zenk::platform::win32

#endif  // ZENK_COMMON_PLATFORM_WIN32_NAME_TAKEN_H_
