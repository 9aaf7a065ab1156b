// A really full disk for tests (Linux): a small tmpfs mounted on a fresh
// folder, unmounted and removed when the object dies. Mounting needs root
// (or CAP_SYS_ADMIN); without it mounted() is false and the test skips.
#ifndef ZENK_TESTING_SUPPORT_SMALL_FILE_SYSTEM_H_
#define ZENK_TESTING_SUPPORT_SMALL_FILE_SYSTEM_H_

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/support/temp_home.h"

namespace zenk::testing {

class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_ = std::strerror(errno);
    }
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  ~SmallFileSystem() {
    if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
  }

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_; }
  std::string path() const { return folder_.path().string(); }

  // Fills the free room with one file, leaving about `spare` bytes.
  void fill(std::size_t spare) const {
    const auto space = std::filesystem::space(folder_.path());
    std::ofstream filler(folder_.path() / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (std::uintmax_t left = space.available; left > spare + block.size(); left -= block.size()) {
      filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }

 private:
  TempFolder folder_{"zenk-small-fs"};
  bool mounted_ = false;
  std::string why_;
};

}  // namespace zenk::testing

#endif  // ZENK_TESTING_SUPPORT_SMALL_FILE_SYSTEM_H_
