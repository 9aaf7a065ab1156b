#include "common/platform/self_delete.h"

#include <windows.h>

#include "common/platform/win32/utf16.h"

namespace zenk::platform {
namespace {

// A file name that needs no quoting or escaping anywhere in a cmd script.
bool plain_file_name(std::wstring_view name) noexcept {
  if (name.empty() || name.front() == L'.' || name.front() == L'-') return false;
  for (const wchar_t c : name) {
    const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                       (c >= L'0' && c <= L'9') || c == L'.' || c == L'-' || c == L'_';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

bool start_self_delete(const std::string& path) {
  try {
    const std::wstring target = win32::widen(path);
    const std::size_t cut = target.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut == 0) return false;
    std::wstring folder = target.substr(0, cut);
    const std::wstring name = target.substr(cut + 1);
    if (folder.size() == 2 && folder[1] == L':') folder.push_back(L'\\');  // "C:" -> "C:\"
    if (!plain_file_name(name)) return false;

    wchar_t system[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    const std::wstring system_folder(system, n);
    const std::wstring cmd = system_folder + L"\\cmd.exe";
    // The script is a constant apart from the plain file name: the folder
    // is the interpreter's current folder, handed over by CreateProcessW,
    // and never part of the text that cmd parses and expands. /D keeps the
    // user's AutoRun commands (which could change the folder) from running
    // first; ping is named by its full path, because cmd would look for a
    // "ping" in its current folder, the temp folder, before the system
    // one. /F deletes the copy even when it kept a read-only attribute.
    std::wstring line = L"\"" + cmd + L"\" /D /V:OFF /S /C \"\"" + system_folder +
                        L"\\PING.EXE\" -n 3 127.0.0.1 >nul & del /f /q " + name + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // No console window flashes up for the interpreter; nothing is inherited.
    if (!::CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                          nullptr, folder.c_str(), &startup, &started)) {
      return false;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace zenk::platform
