// zenk-browser: the program the user starts to open the browser.
#include <string>
#include <vector>

#include <cstdlib>

#include "common/crypto/fatal_error.h"
#include "common/platform/command_line.h"
#include "common/platform/show_error.h"
#include "launcher/src/main/launcher_names.h"
#include "launcher/src/main/modes.h"

namespace {

[[noreturn]] void out_of_memory() noexcept {
  zenk::platform::show_error(zenk::launcher::kCaption, "out of memory");
  std::_Exit(zenk::launcher::kExitNoEngineOrProfile);
}

}  // namespace

int main(int argc, char** argv) {
  // libgcrypt's own allocation failures (where it has no error result) end
  // the start like any other: with the message and exit code below.
  zenk::crypto::end_program_on_fatal_error(&out_of_memory);
  try {
    // On Windows the arguments come from the UTF-16 command line, split by
    // the Windows rules, not from the ANSI argv.
    return zenk::launcher::run_launcher(zenk::platform::program_arguments(argc, argv));
  } catch (...) {
    // Only memory can run out on the way; the start cannot go on.
    out_of_memory();
  }
}
