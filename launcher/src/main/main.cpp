// zenk-browser: the program the user starts to open the browser.
#include <string>
#include <vector>

#include <cstdlib>

#include "common/crypto/fatal_error.h"
#include "common/crypto/init.h"
#include "common/platform/command_line.h"
#include "common/platform/heap_arenas.h"
#include "common/platform/show_error.h"
#include "launcher/src/main/launcher_names.h"
#include "launcher/src/main/modes.h"

namespace {

[[noreturn]] void out_of_memory() noexcept {
  zenk::platform::show_error(zenk::launcher::kCaption, "out of memory");
  std::_Exit(zenk::launcher::kExitNoEngineOrProfile);
}

// libgcrypt's own allocation failures (where it has no error result) end
// the start like any other: with the message and exit code above. Its
// set-up runs here, while the program loads, because libgcrypt 1.10 aborts
// outright (no handler is asked) when it cannot read
// /proc/sys/crypto/fips_enabled, which an exhausted memory can cause; done
// in the middle of a start, that would end it with an abort.
[[maybe_unused]] const bool g_crypto_ready = [] {
  zenk::crypto::end_program_on_fatal_error(&out_of_memory);
  return zenk::crypto::initialise_crypto().has_value();
}();

}  // namespace

int main(int argc, char** argv) {
  // The hashing workers allocate a few names and digests each.
  zenk::platform::use_one_heap_arena();
  try {
    // On Windows the arguments come from the UTF-16 command line, split by
    // the Windows rules, not from the ANSI argv.
    return zenk::launcher::run_launcher(zenk::platform::program_arguments(argc, argv));
  } catch (...) {
    // Only memory can run out on the way; the start cannot go on.
    out_of_memory();
  }
}
