#include "common/platform/process.h"

namespace zenk::platform {

std::vector<std::string> process_image_paths() {
  std::vector<std::string> paths;
  for (ProcessImage& process : running_processes()) paths.push_back(std::move(process.path));
  return paths;
}

}  // namespace zenk::platform
