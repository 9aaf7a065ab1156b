#include "common/platform/roaming_app_data.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "common/platform/win32/utf16.h"

namespace zenk::platform {

std::optional<std::string> roaming_app_data_folder() {
  wchar_t* path = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path);
  // The buffer is the caller's to free even when the call failed.
  std::optional<std::string> folder;
  if (SUCCEEDED(result) && path != nullptr) {
    try {
      folder = win32::narrow(path);
    } catch (...) {
      ::CoTaskMemFree(path);
      throw;
    }
  }
  ::CoTaskMemFree(path);
  return folder;
}

}  // namespace zenk::platform
