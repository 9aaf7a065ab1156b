// Telling the user about an error that stops a program.
#ifndef ZENK_COMMON_PLATFORM_SHOW_ERROR_H_
#define ZENK_COMMON_PLATFORM_SHOW_ERROR_H_

#include <cstdint>
#include <string_view>

namespace zenk::platform {

enum class ErrorBoxStyle : std::uint8_t {
  kPlain,       // the error icon and one OK button
  kForeground,  // the same, brought to the foreground (MB_SETFOREGROUND)
};

// show_error shows `text` under `caption` and returns when the user has
// seen it. On Windows: a modal MessageBoxW with no owner, the error icon and
// one OK button (MB_OK | MB_ICONERROR, plus MB_SETFOREGROUND for
// kForeground). On POSIX: `caption`, ": " and `text`, then a line feed, on
// standard error (a text with line feeds spans several lines); the style
// has no meaning there.
void show_error(std::string_view caption, std::string_view text,
                ErrorBoxStyle style = ErrorBoxStyle::kPlain) noexcept;

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_SHOW_ERROR_H_
