// The operating system's own message for an error code, as error message
// boxes show it.
#ifndef ZENK_COMMON_PLATFORM_SYSTEM_MESSAGE_H_
#define ZENK_COMMON_PLATFORM_SYSTEM_MESSAGE_H_

#include <optional>
#include <string>

namespace zenk::platform {

// system_message returns the system's message for error code `code`, or
// nothing when `code` is 0 or the system has no message for it. On Windows:
// FormatMessageW from the system message table in the default language,
// inserts ignored, with the line break the table ends it with. On POSIX: the
// C library's description of the error number, as it stands (no line break).
[[nodiscard]] std::optional<std::string> system_message(int code);

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_SYSTEM_MESSAGE_H_
