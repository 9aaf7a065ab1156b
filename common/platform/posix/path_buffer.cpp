#include "common/platform/path_buffer.h"

#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include <vector>

namespace zenk::platform {

std::expected<std::string, int> own_path_in_buffer(std::size_t buffer_units) {
  // Read the whole link first, then apply the caller's limit, so that "too
  // long" is told apart from the system failing.
  std::vector<char> link(PATH_MAX + 1);
  const ssize_t n = ::readlink("/proc/self/exe", link.data(), link.size());
  if (n < 0) return std::unexpected(errno);
  if (n == 0 || static_cast<std::size_t>(n) >= link.size()) return std::unexpected(ENAMETOOLONG);
  const auto length = static_cast<std::size_t>(n);
  if (length + 1 > buffer_units) return std::unexpected(ENAMETOOLONG);
  return std::string(link.data(), length);
}

bool remove_file_spec(std::string& path) {
  const auto cut = path.find_last_of('/');
  if (cut == std::string::npos) {
    if (path.empty()) return false;
    path.clear();
    return true;
  }
  if (cut == 0) {
    // The root stays: "/name" becomes "/", "/" itself has nothing to remove.
    if (path.size() == 1) return false;
    path.resize(1);
    return true;
  }
  path.resize(cut);
  return true;
}

bool append_path_component(std::string& path, std::string_view name,
                           std::size_t buffer_units) {
  const bool separator = !path.empty() && path.back() != '/';
  const std::size_t length = path.size() + (separator ? 1 : 0) + name.size();
  if (length + 1 > buffer_units) return false;
  if (separator) path.push_back('/');
  path.append(name);
  return true;
}

}  // namespace zenk::platform
