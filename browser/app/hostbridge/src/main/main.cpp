// hostbridge: the native-messaging host that the browser engine starts. It
// answers exactly one framed request from standard input with one framed
// reply on standard output; command-line arguments are ignored.
#include "browser/app/hostbridge/src/main/host.h"
#include "common/platform/standard_streams.h"

int main() {
  try {
    return zenk::hostbridge::run_host();
  } catch (...) {
    // Only an allocation can throw here. Whether a reply went out is not
    // known any more, so none is tried; the failure status tells the caller.
    zenk::platform::write_standard_error("Error: out of memory\n");
    return 1;
  }
}
