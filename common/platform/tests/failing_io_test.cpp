// The platform layer when the system fails part way: a folder listing whose
// read fails after some entries, and copies and private-file writes that
// the file size limit cuts short. The listing's failure comes from a
// readdir of this test binary that stands in front of the C library's
// (the platform library is linked in statically, so its calls land here).
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/platform/file_operations.h"
#include "common/platform/folder_listing.h"
#include "common/platform/private_file.h"
#include "testing/support/temp_home.h"

namespace {

// How many more entries readdir hands out before it fails with EIO; -1:
// it never fails.
std::atomic<int> g_entries_before_failure{-1};

}  // namespace

extern "C" struct dirent* readdir(DIR* dir) {
  using Readdir = struct dirent* (*)(DIR*);
  static const auto real = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
  int left = g_entries_before_failure.load();
  while (left > 0 && !g_entries_before_failure.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) {
    errno = EIO;
    return nullptr;
  }
  return real(dir);
}

namespace zenk::platform {
namespace {

namespace fs = std::filesystem;

class FailingIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zenk-failing-io-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    g_entries_before_failure = -1;
    fs::remove_all(dir_);
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_)) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir_;
};

TEST_F(FailingIoTest, AListingThatFailsHalfWayIsAnError) {
  for (int i = 0; i < 6; ++i) std::ofstream(dir_ / ("f" + std::to_string(i))) << i;
  ASSERT_EQ(list_folder(dir_.string()).value_or(std::vector<FolderEntry>{}).size(), 6u);
  // "." and ".." come among the entries too: fail after 0 to 7 of the 8.
  for (int before = 0; before < 8; ++before) {
    SCOPED_TRACE(before);
    g_entries_before_failure = before;
    const auto listed = list_folder(dir_.string());
    g_entries_before_failure = -1;
    ASSERT_FALSE(listed.has_value()) << listed->size() << " entries";
    EXPECT_EQ(listed.error(), EIO);
  }
}

// The file size limit (with SIGXFSZ ignored, so a write past it fails with
// EFBIG) for the duration of one scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

TEST_F(FailingIoTest, ACopyCutShortLeavesNothingBehind) {
  const std::string from = (dir_ / "big").string();
  std::ofstream(from, std::ios::binary) << std::string(256 * 1024, 'x');
  {
    const FileSizeLimit limit(64 * 1024);
    const auto copied = copy_file(from, (dir_ / "copy").string());
    ASSERT_FALSE(copied.has_value());
    EXPECT_EQ(copied.error(), EFBIG);
  }
  EXPECT_EQ(names(), std::vector<std::string>{"big"});
}

TEST_F(FailingIoTest, APrivateFileWriteCutShortLeavesNothingBehind) {
  const std::string bytes(256 * 1024, 'x');
  {
    const FileSizeLimit limit(64 * 1024);
    const auto written = write_new_private_file(
        (dir_ / "private").string(),
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), EFBIG);
  }
  EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace zenk::platform
