// write_whole_file replaces a file as one step: the old contents stay whole
// when the write fails part way (a size limit, a full disk, a folder in the
// way), and no new file is left behind.
#include "common/platform/whole_file.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/core/folder_names.h"
#include "testing/support/temp_home.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/support/small_file_system.h"
#endif

namespace zenk::platform {
namespace {

namespace fs = std::filesystem;

using ::zenk::testing::names_in;

std::string contents(const std::string& path) { return read_whole_file(path).value_or("<none>"); }

TEST(WriteWholeFile, CreatesAndReplacesLeavingOnlyTheFile) {
  const testing::TempFolder folder;
  const std::string path = (folder / "result.json").string();
  ASSERT_TRUE(write_whole_file(path, "first").has_value());
  EXPECT_EQ(contents(path), "first");
  ASSERT_TRUE(write_whole_file(path, "second, longer").has_value());
  EXPECT_EQ(contents(path), "second, longer");
  ASSERT_TRUE(write_whole_file(path, "").has_value());
  EXPECT_EQ(contents(path), "");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"result.json"});
}

TEST(WriteWholeFile, AFolderInTheWayFailsAndLeavesNothing) {
  const testing::TempFolder folder;
  fs::create_directory(folder / "taken");
  folder.write("taken/inside", "kept");
  EXPECT_FALSE(write_whole_file((folder / "taken").string(), "new").has_value());
  EXPECT_EQ(contents((folder / "taken/inside").string()), "kept");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"taken"});
}

#if !defined(_WIN32)
// The write of a child process under a file size limit: a write that fails
// part way, as on a disk that fills up.
TEST(WriteWholeFile, AWriteCutShortBySizeLimitKeepsTheOldFile) {
  const testing::TempFolder folder;
  const std::string path = (folder / "zenk-integrity.json").string();
  const std::string old_text(300, 'o');
  ASSERT_TRUE(write_whole_file(path, old_text).has_value());
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const auto written = write_whole_file(path, std::string(5000, 'n'));
    _exit(!written && written.error() == EFBIG ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(contents(path), old_text);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"zenk-integrity.json"});
}

TEST(WriteWholeFile, AFullDiskKeepsTheOldFile) {
  const testing::SmallFileSystem disk(512 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs: " << disk.why_not();
  const std::string path = disk.path() + "/zenk-integrity.json";
  const std::string old_text(344, 'o');
  ASSERT_TRUE(write_whole_file(path, old_text).has_value());
  disk.fill(8192);
  const auto written = write_whole_file(path, std::string(64 * 1024, 'n'));
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), ENOSPC);
  EXPECT_EQ(contents(path), old_text);
  EXPECT_EQ(names_in(disk.path()), (std::vector<std::string>{"filler", "zenk-integrity.json"}));
}
#endif

}  // namespace
}  // namespace zenk::platform
