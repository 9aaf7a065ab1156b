#include "common/platform/profile_lock.h"

#include <windows.h>

#include <utility>

#include "common/platform/win32/unique_handle.h"
#include "common/platform/win32/utf16.h"

namespace zenk::platform {

bool lock_file_in_use(const std::string& path) noexcept {
  std::wstring wide;
  try {
    wide = win32::widen(path);
  } catch (...) {
    return false;
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return false;
  // The engine holds the file open without sharing. Reading is an access
  // that such a holder's share mode refuses, so this open fails while the
  // engine runs, whatever share mode is offered here.
  win32::UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !file;
}

std::expected<HeldLock, int> HeldLock::acquire(const std::string& path) noexcept {
  std::wstring wide;
  try {
    wide = win32::widen(path);
  } catch (...) {
    return std::unexpected(static_cast<int>(ERROR_NOT_ENOUGH_MEMORY));
  }
  // Share mode 0: nobody else may open the file while it is held.
  const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(win32::last_error());
  // Handles fit in 32 bits on 64-bit Windows (they are kept that way for
  // 32-bit processes), so the int field holds one without loss.
  return HeldLock(static_cast<int>(::HandleToLong(file)));
}

HeldLock::~HeldLock() {
  if (handle_ != -1) ::CloseHandle(::LongToHandle(handle_));
}

}  // namespace zenk::platform
