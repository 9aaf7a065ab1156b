/*
 * Builds a command line in one pass over each argument, widening it from UTF-8 first; the
 * program's path goes in unescaped, ahead of the arguments.
 */
#include "common/platform/win32/argument_quoting.h"

#include "common/platform/win32/utf16.h"

namespace zenk::platform::win32 {

void append_quoted_argument(std::wstring& command_line, std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    command_line.append(argument);
    return;
  }
  command_line.push_back(L'"');
  // Backslashes are counted, not written, until the next character or the end shows how many are
  // needed: a\\"b has two before its quote, so five are written and then the quote.
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // 2n + 1 backslashes before a quote give n backslashes and the quote.
      command_line.append(2 * backslashes + 1, L'\\');
    } else {
      command_line.append(backslashes, L'\\');
    }
    backslashes = 0;
    command_line.push_back(c);
  }
  // 2n backslashes before the closing quote give n backslashes.
  command_line.append(2 * backslashes, L'\\');
  command_line.push_back(L'"');
}

std::wstring command_line(std::wstring_view program, const std::vector<std::string>& arguments) {
  std::wstring line;
  line.push_back(L'"');
  line.append(program);
  line.push_back(L'"');
  for (const auto& argument : arguments) {
    line.push_back(L' ');
    append_quoted_argument(line, widen(argument));
  }
  return line;
}

}  // namespace zenk::platform::win32
