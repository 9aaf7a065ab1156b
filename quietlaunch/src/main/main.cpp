// quietlaunch: starts the browser engine beside it in a private window and
// exits. Everything after the program's own name goes to the engine as is.
#include <string>
#include <vector>

#include "quietlaunch/src/main/private_launch.h"

int main(int argc, char** argv) {
  try {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return zenk::quietlaunch::launch_private_window(arguments);
  } catch (...) {
    // Only an allocation can throw; there is no identifier for it, so the
    // failure shows as the start that did not happen.
    zenk::quietlaunch::show_launch_error(0, zenk::quietlaunch::kEngineNotStarted);
    return 1;
  }
}
