// Why a command could not be carried out (as opposed to a soft failure,
// which is an ordinary reply with result code 1).
#ifndef ZENK_HOSTBRIDGE_SRC_COMMANDS_COMMAND_ERROR_H_
#define ZENK_HOSTBRIDGE_SRC_COMMANDS_COMMAND_ERROR_H_

#include <cstdint>
#include <string_view>

#include "common/url/url.h"

namespace zenk::hostbridge {

enum class CommandErrorKind : std::uint8_t {
  kUrl,                   // the address is not a URL; the parser's text
  kInvalidUrlScheme,      // a URL whose scheme is not http, https or file
  kInstallIdMissing,      // the install-id file's metadata cannot be read
  kInstallIdInvalidSize,  // the install-id file is empty or above the limit
  kInstallIdOpen,         // the install-id file cannot be opened
  kInstallIdInvalid,      // the install-id file holds no usable id
};

struct CommandError {
  CommandErrorKind kind = CommandErrorKind::kUrl;
  url::UrlError url_error = url::UrlError::kRelativeWithoutBase;  // for kUrl only
};

// display_text returns the fixed text of `error`, the part of the reply that
// follows "Failed to process command: ".
[[nodiscard]] std::string_view display_text(const CommandError& error) noexcept;

}  // namespace zenk::hostbridge

#endif  // ZENK_HOSTBRIDGE_SRC_COMMANDS_COMMAND_ERROR_H_
