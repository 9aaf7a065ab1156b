// quietlaunch: starts the browser engine beside it in a private window and
// exits. Everything after the program's own name goes to the engine as is.
#include "common/platform/command_line.h"
#include "quietlaunch/src/main/private_launch.h"

int main(int argc, char** argv) {
  try {
    // On Windows: the command-line text after the program's own name, as
    // wWinMain receives it, handed to the engine unchanged.
    return zenk::quietlaunch::launch_private_window(
        zenk::platform::received_arguments(argc, argv));
  } catch (...) {
    // Only an allocation can throw; there is no identifier for it, so the
    // failure shows as the start that did not happen.
    zenk::quietlaunch::show_launch_error(0, zenk::quietlaunch::kEngineNotStarted);
    return 1;
  }
}
