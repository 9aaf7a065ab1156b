// hostbridge: the native-messaging host that the browser engine starts. It
// answers exactly one framed request from standard input with one framed
// reply on standard output; command-line arguments are ignored.
#include <cstdlib>
#include <exception>

#include "common/platform/standard_streams.h"
#include "hostbridge/src/main/host.h"

namespace {

// Only an allocation can fail in a way that throws here, and run_host
// allocates nothing once a reply has gone out, so none has. None is tried
// either (a reply needs memory): the status and the one line tell the
// caller. Nothing here allocates.
[[noreturn]] void out_of_memory() noexcept {
  zenk::platform::write_standard_error("Error: out of memory\n");
  std::_Exit(zenk::hostbridge::kExitOutOfMemory);
}

// The C++ runtime ends the program through std::terminate when it cannot
// even allocate the exception that reports an allocation failure: its
// reserve for that is allocated while the program loads, and is missing
// when memory has run out from the start. Installed while the program
// loads, before anything can throw.
[[maybe_unused]] const std::terminate_handler g_previous_handler =
    std::set_terminate(&out_of_memory);

}  // namespace

int main() {
  try {
    return zenk::hostbridge::run_host();
  } catch (...) {
    out_of_memory();
  }
}
