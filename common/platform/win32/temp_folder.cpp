#include "common/platform/temp_folder.h"

#include <windows.h>

#include "common/platform/win32/utf16.h"

namespace zenk::platform {
namespace {

using GetTempPathFunction = DWORD(WINAPI*)(DWORD, LPWSTR);

// GetTempPath2W (newer systems; a per-user folder even for SYSTEM processes)
// where kernel32 has it, else GetTempPathW. Looked up at run time, so the
// program still starts on a system without it.
GetTempPathFunction temp_path_function() noexcept {
  if (HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll"); kernel != nullptr) {
    if (FARPROC found = ::GetProcAddress(kernel, "GetTempPath2W"); found != nullptr) {
      return reinterpret_cast<GetTempPathFunction>(reinterpret_cast<void*>(found));
    }
  }
  return &::GetTempPathW;
}

}  // namespace

std::string temp_folder() {
  const GetTempPathFunction get = temp_path_function();
  // Both return at most MAX_PATH + 1 units, the final separator included.
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = get(static_cast<DWORD>(std::size(buffer)), buffer);
  if (n == 0 || n >= std::size(buffer)) return ".";
  std::wstring folder(buffer, n);
  // Keep a root such as "C:\" whole.
  while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/') &&
         !(folder.size() == 3 && folder[1] == L':')) {
    folder.pop_back();
  }
  return win32::narrow(folder);
}

}  // namespace zenk::platform
