// Splitting the program's command line without SHELL32.
#ifndef ZENK_COMMON_PLATFORM_WIN32_COMMAND_LINE_SPLIT_H_
#define ZENK_COMMON_PLATFORM_WIN32_COMMAND_LINE_SPLIT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zenk::platform::win32 {

// split_plain_command_line returns the arguments after the program's name in
// `line`, as UTF-8 texts, when no splitting rule can read the line two ways:
// no double quote after the program's name (a quoted name ends at its
// closing quote, which a blank, a tab or the end follows) and no control
// character but tabs. The arguments are then the runs between blanks and
// tabs, backslashes and all, as CommandLineToArgvW returns them. Any other
// line returns nothing: CommandLineToArgvW must split it, at the cost of
// loading SHELL32 and the GUI libraries it brings.
[[nodiscard]] std::optional<std::vector<std::string>> split_plain_command_line(
    std::wstring_view line);

}  // namespace zenk::platform::win32

#endif  // ZENK_COMMON_PLATFORM_WIN32_COMMAND_LINE_SPLIT_H_
