#include "common/platform/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "common/platform/win32/command_line_split.h"
#include "common/platform/win32/utf16.h"

namespace zenk::platform {

namespace win32 {

std::optional<std::vector<std::string>> split_plain_command_line(std::wstring_view line) {
  std::size_t at = 0;
  if (!line.empty() && line[0] == L'"') {
    at = line.find(L'"', 1);
    if (at == std::wstring_view::npos) return std::nullopt;
    ++at;
    if (at < line.size() && line[at] != L' ' && line[at] != L'\t') return std::nullopt;
  }
  for (std::size_t i = at; i < line.size(); ++i) {
    if (line[i] == L'"' || (line[i] < L' ' && line[i] != L'\t')) return std::nullopt;
  }
  at = line.find_first_of(L" \t", at);
  std::vector<std::string> arguments;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(L" \t", at);
    if (start == std::wstring_view::npos) break;
    at = std::min(line.find_first_of(L" \t", start), line.size());
    arguments.push_back(narrow(line.substr(start, at - start)));
  }
  return arguments;
}

}  // namespace win32

std::vector<std::string> program_arguments(int, char**) {
  if (auto plain = win32::split_plain_command_line(::GetCommandLineW())) return std::move(*plain);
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
