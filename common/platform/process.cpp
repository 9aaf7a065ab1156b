// The members of Process that are the same on every system (posix/ and
// win32/ open and release the handle), and what is built on the process
// listing.
#include "common/platform/process.h"

#include <utility>

namespace zenk::platform {

Process::Process(Process&& other) noexcept
    : id_(std::exchange(other.id_, 0)),
      handle_(std::exchange(other.handle_, -1)),
      child_(std::exchange(other.child_, false)),
      exit_code_(std::exchange(other.exit_code_, std::nullopt)) {}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    close();
    id_ = std::exchange(other.id_, 0);
    handle_ = std::exchange(other.handle_, -1);
    child_ = std::exchange(other.child_, false);
    exit_code_ = std::exchange(other.exit_code_, std::nullopt);
  }
  return *this;
}

Process::~Process() { close(); }

std::vector<std::string> process_image_paths() {
  std::vector<std::string> paths;
  for (ProcessImage& process : running_processes()) paths.push_back(std::move(process.path));
  return paths;
}

}  // namespace zenk::platform
