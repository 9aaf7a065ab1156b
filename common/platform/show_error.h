// Telling the user about an error that stops a program.
#ifndef ZENK_COMMON_PLATFORM_SHOW_ERROR_H_
#define ZENK_COMMON_PLATFORM_SHOW_ERROR_H_

#include <string_view>

namespace zenk::platform {

// show_error shows `text` under `caption` and returns when the user has
// seen it. On Windows: a modal MessageBoxW with no owner, the error icon and
// one OK button. On POSIX: `caption`, ": " and `text`, then a line feed, on
// standard error (a text with line feeds spans several lines).
void show_error(std::string_view caption, std::string_view text) noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_SHOW_ERROR_H_
