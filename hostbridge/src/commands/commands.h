// The command handlers of the native-messaging host. Each returns the reply
// to send when it finished normally (with result code 1 for a soft failure)
// or the error that the caller reports as "Failed to process command: ".
#ifndef ZENK_HOSTBRIDGE_SRC_COMMANDS_COMMANDS_H_
#define ZENK_HOSTBRIDGE_SRC_COMMANDS_COMMANDS_H_

#include <cstdint>
#include <expected>
#include <string_view>

#include "hostbridge/src/commands/command_error.h"
#include "hostbridge/src/commands/reply.h"

namespace zenk::hostbridge {

// The host's version, the reply to "GetVersion".
inline constexpr std::string_view kVersion = "1";

// The engine's file name, on every target, in the host's own folder.
inline constexpr std::string_view kEngineFileName = "zenk.exe";

// The largest install-id file that is read, in bytes.
inline constexpr std::uint64_t kInstallIdFileLimit = 1024;

// launch_browser opens `url` in the browser, in a private window when
// `private_window` is set. The text must parse as a URL (no base) with the
// scheme http, https or file; its serialization (the parser's normalised
// form) is handed to the engine "zenk.exe" from the host's own folder as
// "-osint", "-url" (or "-private-window") and that address. The engine is
// never waited for. A start that fails, or a host that cannot find its own
// folder, is the soft failure "Failed launch" ("Failed private launch").
[[nodiscard]] std::expected<Reply, CommandError> launch_browser(std::string_view url,
                                                                bool private_window);

// read_install_id replies the "installation_id" of the file
// Talvorn/Quorvex/install_id.json below the roaming application-data folder.
// Soft failures: no roaming folder ("Config dir could not be found"); bytes
// that cannot be read or are not UTF-8 ("Failed to read file"). Errors: no
// such file, a size outside 1 to 1,024 bytes, a file that cannot be opened,
// and content that is not a JSON object with one string "installation_id".
[[nodiscard]] std::expected<Reply, CommandError> read_install_id();

}  // namespace zenk::hostbridge

#endif  // ZENK_HOSTBRIDGE_SRC_COMMANDS_COMMANDS_H_
