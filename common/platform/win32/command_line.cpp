#include "common/platform/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include "common/platform/win32/utf16.h"

namespace zenk::platform {

std::vector<std::string> program_arguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) return arguments;
  try {
    for (int i = 1; i < count; ++i) arguments.push_back(win32::narrow(words[i]));
  } catch (...) {
    ::LocalFree(words);
    throw;
  }
  ::LocalFree(words);
  return arguments;
}

ReceivedArguments received_arguments(int, char**) {
  // The rule by which the C runtime cuts wWinMain's command-line argument
  // from the whole command line: the program's name runs to the first blank
  // or control character outside double quotes (which it may contain in any
  // number), then every blank and control character after it is skipped.
  const wchar_t* p = ::GetCommandLineW();
  bool quoted = false;
  while (*p > L' ' || (*p != L'\0' && quoted)) {
    if (*p == L'"') quoted = !quoted;
    ++p;
  }
  while (*p != L'\0' && *p <= L' ') ++p;
  return ReceivedArguments{std::wstring(p)};
}

}  // namespace zenk::platform
