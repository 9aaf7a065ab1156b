/*
 * Carries one request from standard input to one reply and turns the outcome into an exit status.
 * run_host reads the frame, parses it, lets run_command pick the handler by the variant's type and
 * sends what comes back. A failure before that last send goes through fail, which sends the text
 * as a failure reply and prints it on standard error.
 */
#include "hostbridge/src/main/host.h"

#include <string>
#include <type_traits>

#include "common/platform/os_error.h"
#include "common/platform/standard_streams.h"
#include "hostbridge/src/commands/commands.h"
#include "hostbridge/src/main/framing.h"

namespace zenk::hostbridge {
namespace {

std::string error_line(std::string_view description) {
  std::string line = "Error: ";
  line += description;
  line += '\n';
  return line;
}

// Ends the run with `message` as the failure reply and the description on
// standard error. A reply that cannot be written is not tried again. The
// line is made before the reply goes out: afterwards nothing may allocate,
// or memory that ran out would follow a reply with a second outcome.
int fail(std::string_view message) {
  const std::string line = error_line(message);
  const auto sent = send_reply(Reply{std::string(message), ResultCode::kFailure});
  if (!sent) {
    // One line holds both failures, e.g. "Error: Failed to read message (Failed to write reply:
    // ...)" with the system's text at the end.
    platform::write_standard_error(
        error_line(std::string(message) + " (" +
                   std::string(display_text(HostError::kWriteReply)) + ": " +
                   platform::os_error_text(sent.error()) + ")"));
    return 1;
  }
  platform::write_standard_error(line);
  return 1;
}

}  // namespace

std::string_view display_text(HostError error) noexcept {
  switch (error) {
    case HostError::kReadLength: return "Failed to read message length";
    case HostError::kReadMessage: return "Failed to read message";
    case HostError::kDeserialize: return "Failed to deserialize message JSON";
    case HostError::kProcessCommand: return "Failed to process command";
    case HostError::kWriteReply: return "Failed to write reply";
  }
  return "unknown error";
}

std::expected<Reply, CommandError> run_command(const QuorvexCommand& command) {
  return std::visit(
      [](const auto& variant) -> std::expected<Reply, CommandError> {
        using Variant = std::decay_t<decltype(variant)>;
        if constexpr (std::is_same_v<Variant, LaunchQuorvex>) {
          return launch_browser(variant.url, /*private_window=*/false);
        } else if constexpr (std::is_same_v<Variant, LaunchQuorvexPrivate>) {
          return launch_browser(variant.url, /*private_window=*/true);
        } else if constexpr (std::is_same_v<Variant, GetVersion>) {
          return Reply{std::string(kVersion), ResultCode::kSuccess};
        } else {
          // A new alternative in QuorvexCommand stops the build here instead of silently running
          // read_install_id.
          static_assert(std::is_same_v<Variant, GetInstallId>);
          return read_install_id();
        }
      },
      command);
}

int run_host() {
  // Must come before the first read: a text-mode stream on Windows would translate line ends and
  // so upset the byte counts of the frames.
  platform::use_binary_standard_streams();

  const auto body = read_message();
  if (!body) {
    return fail(display_text(body.error() == ReadError::kLength ? HostError::kReadLength
                                                                : HostError::kReadMessage));
  }
  const auto command = parse_command(*body);
  if (!command) return fail(display_text(HostError::kDeserialize));

  const auto reply = run_command(*command);
  // Only a CommandError ends here, e.g. as "Failed to process command: Invalid URL scheme". A soft
  // failure is an ordinary Reply, so it is sent below and the run returns 0.
  if (!reply) {
    return fail(std::string(display_text(HostError::kProcessCommand)) + ": " +
                std::string(display_text(reply.error())));
  }
  // The command has already run by now, so status 1 from here does not mean that no browser was
  // started.
  if (const auto sent = send_reply(*reply); !sent) {
    platform::write_standard_error(error_line(std::string(display_text(HostError::kWriteReply)) +
                                              ": " + platform::os_error_text(sent.error())));
    return 1;
  }
  return 0;
}

}  // namespace zenk::hostbridge
