// One run of the native-messaging host: read one request, run it, send one
// reply, end.
#ifndef ZENK_HOSTBRIDGE_SRC_MAIN_HOST_H_
#define ZENK_HOSTBRIDGE_SRC_MAIN_HOST_H_

#include <cstdint>
#include <expected>
#include <string_view>

#include "hostbridge/src/commands/command_error.h"
#include "hostbridge/src/commands/reply.h"
#include "hostbridge/src/main/request.h"

namespace zenk::hostbridge {

// The exit status of a run that ran out of memory, after the one line
// "Error: out of memory" on standard error. No reply is tried then.
inline constexpr int kExitOutOfMemory = 2;

// The failures that end a run with exit status 1.
enum class HostError : std::uint8_t {
  kReadLength,      // the frame's length could not be read or is refused
  kReadMessage,     // the frame's body could not be read or is not UTF-8
  kDeserialize,     // the body is not a valid request
  kProcessCommand,  // the command's handler returned an error
  kWriteReply,      // the reply could not be written
};

// display_text returns the fixed text of `error`, e.g. "Failed to read
// message length".
[[nodiscard]] std::string_view display_text(HostError error) noexcept;

// run_command runs the handler of `command` and returns the reply to send,
// or the handler's error.
[[nodiscard]] std::expected<Reply, CommandError> run_command(const QuorvexCommand& command);

// run_host performs one run and returns the exit status: 0 after a reply
// (soft failures included), 1 after a failure. Every path writes exactly one
// reply frame to standard output when it can be written; a failure also
// writes one line "Error: ..." to standard error. Nothing else is written.
// An allocation failure throws std::bad_alloc (the caller ends the run with
// kExitOutOfMemory); nothing is allocated once a reply has gone out, so that
// never follows a reply.
[[nodiscard]] int run_host();

}  // namespace zenk::hostbridge

#endif  // ZENK_HOSTBRIDGE_SRC_MAIN_HOST_H_
