/*
 * Gives each command error its fixed text; for kUrl the URL parser's error supplies it.
 */
#include "hostbridge/src/commands/command_error.h"

namespace zenk::hostbridge {

std::string_view display_text(const CommandError& error) noexcept {
  switch (error.kind) {
    case CommandErrorKind::kUrl: return url::display_text(error.url_error);
    case CommandErrorKind::kInvalidUrlScheme: return "Invalid URL scheme";
    case CommandErrorKind::kInstallIdMissing: return "Install ID file does not exist";
    case CommandErrorKind::kInstallIdInvalidSize: return "Install ID file has invalid size";
    case CommandErrorKind::kInstallIdOpen: return "Failed to open file";
    case CommandErrorKind::kInstallIdInvalid: return "Failed to read installation ID";
  }
  // Reached only by a value outside the enumerators; without a default label, compilers can warn
  // about an unhandled kind.
  return "unknown error";
}

}  // namespace zenk::hostbridge
