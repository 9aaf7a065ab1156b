// quietlaunch: opens the browser in a private window by starting the engine
// "zenk.exe" from the program's own folder with "-private-window" and the
// program's own arguments. Its only interface is an error message.
#ifndef ZENK_QUIETLAUNCH_SRC_MAIN_PRIVATE_LAUNCH_H_
#define ZENK_QUIETLAUNCH_SRC_MAIN_PRIVATE_LAUNCH_H_

#include <string>
#include <string_view>

#include "common/platform/command_line.h"

namespace zenk::quietlaunch {

inline constexpr std::string_view kEngineFileName = "zenk.exe";
inline constexpr std::string_view kPrivateWindowOption = "-private-window";
inline constexpr std::string_view kMessageTitle = "zenk quietlaunch.exe";

// The fixed identifiers of the failure sites, shown to the user so that a
// report names the exact place.
inline constexpr std::string_view kOwnPathFailed = "844fa30e-0860-11ed-898b-373276936058";
inline constexpr std::string_view kFileNameNotRemoved = "811237de-0904-11ed-8745-c7c269742323";
inline constexpr std::string_view kEngineNameNotAppended = "8964fd30-0860-11ed-8374-576505ba4488";
inline constexpr std::string_view kEngineNotStarted = "89d2ca2c-0860-11ed-883c-bf345b8391bc";

// launch_error_text returns the message for error code `code` at the site
// `identifier`: the system's message for the code, two line feeds and the
// identifier; the identifier alone when the code is 0 or has no message.
[[nodiscard]] std::string launch_error_text(int code, std::string_view identifier);

// show_launch_error shows launch_error_text(code, identifier) as an error
// message under kMessageTitle, brought to the foreground, and returns when
// the user has closed it.
void show_launch_error(int code, std::string_view identifier);

// launch_private_window starts the engine and returns the exit code: 0 once
// it is started (it is never waited for). Failures show one message and
// return the system error code (own path, start) or 1 (path building).
// The program's own path is held to the classic 260-unit path buffer on
// every target, so the path failures happen at the same lengths everywhere.
// The program's own arguments reach the engine after "-private-window",
// unchanged (on Windows as the very text of its command line).
[[nodiscard]] int launch_private_window(const platform::ReceivedArguments& arguments);

}  // namespace zenk::quietlaunch

#endif  // ZENK_QUIETLAUNCH_SRC_MAIN_PRIVATE_LAUNCH_H_
