// Building a Windows command line from an argument vector.
#ifndef ZENK_COMMON_PLATFORM_WIN32_ARGUMENT_QUOTING_H_
#define ZENK_COMMON_PLATFORM_WIN32_ARGUMENT_QUOTING_H_

#include <string>
#include <string_view>
#include <vector>

namespace zenk::platform::win32 {

// append_quoted_argument appends `argument` to `command_line` so that
// CommandLineToArgvW and the C runtime parse it back unchanged: as it is when
// it is not empty and holds no blank, tab, line break, vertical tab or
// double quote; otherwise in double quotes, with each double quote written
// as \" and every run of backslashes that ends at a double quote (or at the
// closing quote) doubled.
void append_quoted_argument(std::wstring& command_line, std::wstring_view argument);

// command_line returns the program's path in double quotes (the rules for a
// program name know no escapes, and a path holds no double quote) followed
// by each argument, quoted as above, after one blank.
[[nodiscard]] std::wstring command_line(std::wstring_view program,
                                        const std::vector<std::string>& arguments);

}  // namespace zenk::platform::win32

#endif  // ZENK_COMMON_PLATFORM_WIN32_ARGUMENT_QUOTING_H_
