#include "common/platform/self_delete.h"

#include <windows.h>

#include <cwctype>

#include "common/platform/win32/utf16.h"

namespace zenk::platform {
namespace {

// The variable through which the path reaches the command interpreter.
constexpr std::wstring_view kPathVariable = L"ZENK_SELF_DELETE_PATH";

// The caller's environment block with kPathVariable set to `path`.
std::wstring environment_with_path(const std::wstring& path) {
  std::wstring block;
  if (wchar_t* strings = ::GetEnvironmentStringsW(); strings != nullptr) {
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      const std::wstring_view text(entry);
      // Names compare without regard to case; an inherited value of ours
      // must not stand beside the new one.
      const bool ours = text.size() > kPathVariable.size() &&
                        text[kPathVariable.size()] == L'=' &&
                        ::CompareStringOrdinal(text.data(), static_cast<int>(kPathVariable.size()),
                                               kPathVariable.data(),
                                               static_cast<int>(kPathVariable.size()),
                                               TRUE) == CSTR_EQUAL;
      if (!ours) block.append(text).push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(strings);
  }
  block.append(kPathVariable).append(L"=").append(path).push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

}  // namespace

bool start_self_delete(const std::string& path) {
  try {
    const std::wstring target = win32::widen(path);
    // A double quote would close the quotes around the path early; no
    // Windows file name holds one.
    if (target.empty() || target.find(L'"') != std::wstring::npos) return false;
    wchar_t system[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    const std::wstring cmd = std::wstring(system, n) + L"\\cmd.exe";
    // The script is a constant. The path's value lands inside its quotes,
    // where "&", "|", "<", ">" and "^" are plain characters, and is not
    // expanded again; /V:OFF keeps "!" plain even where delayed expansion is
    // on by default. /S: cmd strips exactly the outer pair of quotes around
    // the script.
    std::wstring line = L"\"" + cmd +
                        L"\" /V:OFF /S /C \"ping -n 3 127.0.0.1 >nul & del /q \"%" +
                        std::wstring(kPathVariable) + L"%\"\"";
    std::wstring environment = environment_with_path(target);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // No console window flashes up for the interpreter; nothing is inherited.
    if (!::CreateProcessW(cmd.c_str(), line.data(), nullptr, nullptr, FALSE,
                          CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                          nullptr, &startup, &started)) {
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
