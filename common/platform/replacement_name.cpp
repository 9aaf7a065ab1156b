#include "common/platform/replacement_name.h"

#include <atomic>

#include "common/platform/process.h"

namespace zenk::platform::internal {

std::string replacement_name(const std::string& path) {
  static std::atomic<std::uint64_t> next{0};
  return path + ".new-" + std::to_string(current_process_id()) + "-" +
         std::to_string(next.fetch_add(1));
}

}  // namespace zenk::platform::internal
