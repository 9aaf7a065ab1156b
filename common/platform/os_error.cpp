#include "common/platform/os_error.h"

namespace zenk::platform {

std::string_view display_text(OsOperation operation) noexcept {
  switch (operation) {
    case OsOperation::kWrite:
      return "write";
    case OsOperation::kFsync:
      return "fsync";
    case OsOperation::kClose:
      return "close";
  }
  return "write";  // unreachable: the switch is exhaustive
}

OsError os_error_at(int code, OsOperation operation, std::string_view path) noexcept {
  OsError error{code, operation, {}};
  try {
    error.path = path;
  } catch (...) {
    // The code and the operation still say what failed.
  }
  return error;
}

std::string os_error_text(const OsError& error) {
  std::string text(display_text(error.operation));
  if (!error.path.empty()) text.append(" ").append(error.path);
  return text + ": " + os_error_text(error.code);
}

}  // namespace zenk::platform
