/*
 * Finds the running program by reading the link /proc/self/exe.
 */
#include "common/platform/executable_path.h"

#include <limits.h>
#include <unistd.h>

namespace zenk::platform {

std::optional<std::string> executable_path() {
  std::string path(PATH_MAX, '\0');
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long target short without an error, so a result that fills the buffer counts
  // as failure.
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return std::nullopt;
  path.resize(static_cast<std::size_t>(n));
  return path;
}

}  // namespace zenk::platform
