// Operating-system error codes and their texts.
#ifndef ZENK_COMMON_PLATFORM_OS_ERROR_H_
#define ZENK_COMMON_PLATFORM_OS_ERROR_H_

#include <string>

namespace zenk::platform {

// The calling thread's last error code (errno here, GetLastError on Windows).
int last_os_error() noexcept;

// The system's description of `code`, trailing white space removed.
std::string os_error_description(int code);

// "description (os error N)", the form every user-visible OS failure takes.
std::string os_error_text(int code);

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_OS_ERROR_H_
