// zenk-browser: the program the user starts to open the browser.
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/crypto/fatal_error.h"
#include "common/crypto/init.h"
#include "common/platform/command_line.h"
#include "common/platform/file_size_limit.h"
#include "common/platform/heap_arenas.h"
#include "launcher/src/main/install_check.h"
#include "launcher/src/main/launcher_names.h"
#include "launcher/src/main/modes.h"

namespace {

// "out of memory" and exit code 2, told the way the running mode tells of
// shortages (install_check.h).
[[noreturn]] void out_of_memory() noexcept {
  zenk::launcher::end_for_shortage(zenk::update::memory_shortage());
}

// First of all, an allocation that fails ends the program at once instead
// of throwing std::bad_alloc: a throw needs memory of its own, and when the
// C++ runtime could not set its reserve aside as the program loaded, a throw
// without memory ends in std::terminate.
[[maybe_unused]] const bool g_new_handler_set = [] {
  std::set_new_handler(&out_of_memory);
  return true;
}();

// libgcrypt's own allocation failures (where it has no error result) end
// the start like any other: with the message and exit code above. Its
// set-up runs first thing in main, once the mode's way of telling is known,
// and ends the program the same way where libgcrypt 1.10 would abort
// outright because it cannot read /proc/sys/crypto/fips_enabled (an
// exhausted memory can cause that). When no descriptor is left for that
// read (ulimit -n), initialise_crypto does not ask libgcrypt at all and
// fails; the integrity check, the first to need the libraries, then ends
// the program with that error's text (crypto_setup_os_error).
void set_up_crypto() noexcept {
  zenk::crypto::end_program_on_fatal_error(&out_of_memory);
  (void)zenk::crypto::initialise_crypto();
}

}  // namespace

int main(int argc, char** argv) {
  // The verification mode never shows a message box, also when memory runs
  // out before its arguments are read: the C arguments tell it without an
  // allocation. (verify_mode says so again from the arguments proper.)
  if (argc > 1 && std::string_view(argv[1]) == zenk::launcher::kVerifyInstallMode) {
    zenk::launcher::tell_shortages_by(zenk::launcher::ShortageNotice::kStandardError);
  }
  // The worker's files (result.json, attempts.json) are written atomically:
  // a size limit must fail the write, not kill the program half way.
  zenk::platform::fail_writes_past_size_limit();
  set_up_crypto();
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
