#include "common/platform/self_delete.h"

#include "common/platform/process.h"

namespace zenk::platform {

bool start_self_delete(const std::string& path) {
  // The script is a constant; "$1" is expanded inside double quotes, so the
  // shell takes the path as one word and never parses it.
  return Process::start("/bin/sh", {"-c", "sleep 2; exec rm -f -- \"$1\"", "sh", path})
      .has_value();
}

}  // namespace zenk::platform
