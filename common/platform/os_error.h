// Operating-system error codes and their texts.
#ifndef ZENK_COMMON_PLATFORM_OS_ERROR_H_
#define ZENK_COMMON_PLATFORM_OS_ERROR_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace zenk::platform {

// The calling thread's last error code (errno here, GetLastError on Windows).
int last_os_error() noexcept;

// The system's description of `code`, trailing white space removed.
std::string os_error_description(int code);

// "description (os error N)", the form every user-visible OS failure takes.
std::string os_error_text(int code);

// The operation that an OsError reports.
enum class OsOperation : std::uint8_t { kWrite, kFsync, kClose };

// "write", "fsync", "close".
std::string_view display_text(OsOperation operation) noexcept;

// OsError is an OS error code with the operation that failed and the path it
// failed on, so that a caller reports a failure without gluing the context
// on by hand.
struct OsError {
  int code = 0;
  OsOperation operation = OsOperation::kWrite;
  std::string path;  // empty when there was no memory to copy it
};

// os_error_at builds an OsError; it copies `path` when memory allows.
OsError os_error_at(int code, OsOperation operation, std::string_view path) noexcept;

// "operation path: description (os error N)".
std::string os_error_text(const OsError& error);

}  // namespace zenk::platform

#endif  // ZENK_COMMON_PLATFORM_OS_ERROR_H_
