// zenk-browser: the program the user starts to open the browser.
#include <string>
#include <vector>

#include "common/platform/command_line.h"
#include "common/platform/show_error.h"
#include "launcher/src/main/launcher_names.h"
#include "launcher/src/main/modes.h"

int main(int argc, char** argv) {
  try {
    // On Windows the arguments come from the UTF-16 command line, split by
    // the Windows rules, not from the ANSI argv.
    return zenk::launcher::run_launcher(zenk::platform::program_arguments(argc, argv));
  } catch (...) {
    // Only memory can run out on the way; the start cannot go on.
    zenk::platform::show_error(zenk::launcher::kCaption, "out of memory");
    return zenk::launcher::kExitNoEngineOrProfile;
  }
}
