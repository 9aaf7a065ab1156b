// zenk-browser: the program the user starts to open the browser.
#include <string>
#include <vector>

#include "common/platform/show_error.h"
#include "launcher/src/main/launcher_names.h"
#include "launcher/src/main/modes.h"

int main(int argc, char** argv) {
  try {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return zenk::launcher::run_launcher(arguments);
  } catch (...) {
    // Only memory can run out on the way; the start cannot go on.
    zenk::platform::show_error(zenk::launcher::kCaption, "out of memory");
    return zenk::launcher::kExitNoEngineOrProfile;
  }
}
