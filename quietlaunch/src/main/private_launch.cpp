/*
 * Turns the program's own path into the engine's path within one buffer, then starts the engine
 * from it; a step that fails shows its own identifier and ends the launch, so no later step uses a
 * half-built path.
 */
#include "quietlaunch/src/main/private_launch.h"

#include "common/platform/path_buffer.h"
#include "common/platform/process.h"
#include "common/platform/show_error.h"
#include "common/platform/system_message.h"

namespace zenk::quietlaunch {

std::string launch_error_text(int code, std::string_view identifier) {
  const auto system_text = platform::system_message(code);
  if (!system_text) return std::string(identifier);
  return *system_text + "\n\n" + std::string(identifier);
}

void show_launch_error(int code, std::string_view identifier) {
  platform::show_error(kMessageTitle, launch_error_text(code, identifier),
                       platform::ErrorBoxStyle::kForeground);
}

int launch_private_window(const platform::ReceivedArguments& arguments) {
  auto engine = platform::own_path_in_buffer(platform::kMaxPathUnits);
  if (!engine) {
    show_launch_error(engine.error(), kOwnPathFailed);
    return engine.error();
  }
  if (!platform::remove_file_spec(*engine)) {
    // Neither path edit gives a system code here, so 0 is passed and the message is the identifier
    // alone.
    show_launch_error(0, kFileNameNotRemoved);
    return 1;
  }
  // This can fail although the own path fitted: a 251-byte folder plus "/q" is 253 bytes, but plus
  // "/zenk.exe" it is 260, one over the limit.
  if (!platform::append_path_component(*engine, kEngineFileName, platform::kMaxPathUnits)) {
    show_launch_error(0, kEngineNameNotAppended);
    return 1;
  }

  // The started Process is dropped at once: its handles close and the engine
  // runs on by itself.
  const auto started = platform::Process::start_forwarding(
      *engine, std::string(kPrivateWindowOption), arguments);
  if (!started) {
    show_launch_error(started.error(), kEngineNotStarted);
    return started.error();
  }
  return 0;
}

}  // namespace zenk::quietlaunch
