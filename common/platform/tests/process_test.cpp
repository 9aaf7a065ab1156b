#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/platform/executable_path.h"
#include "common/platform/process.h"
#include "common/platform/self_delete.h"

namespace zenk::platform {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zenk-process-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ProcessTest, ArgumentsArriveUnparsed) {
  // Each argument must reach the program as it is: blanks, quotes and shell
  // characters included.
  const std::vector<std::string> args = {"a b", "\"q\"", "$(touch pwned)", "x;y&z", ""};
  const auto out = (dir_ / "args").string();
  std::vector<std::string> argv = {"-c", "printf '%s|' \"$@\" > \"$0\"", out};
  argv.insert(argv.end(), args.begin(), args.end());
  auto p = Process::start("/bin/sh", argv);
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(p->wait(), true);
  EXPECT_EQ(*p->exit_code(), 0u);
  EXPECT_EQ(slurp(out), "a b|\"q\"|$(touch pwned)|x;y&z||");
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST_F(ProcessTest, ExitCodesAndTimedWaits) {
  auto fails = Process::start("/bin/sh", {"-c", "exit 7"});
  ASSERT_TRUE(fails.has_value());
  EXPECT_EQ(fails->wait(), true);
  EXPECT_EQ(*fails->exit_code(), 7u);

  auto slow = Process::start("/bin/sh", {"-c", "sleep 1"});
  ASSERT_TRUE(slow.has_value());
  EXPECT_EQ(slow->wait(milliseconds(50)), false);
  EXPECT_FALSE(slow->exit_code().has_value());
  // Another handle opened by id waits for the same process.
  auto opened = Process::open(slow->id());
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->wait(milliseconds(5000)), true);
  EXPECT_FALSE(opened->exit_code().has_value());  // not ours to collect
  EXPECT_EQ(slow->wait(), true);
  EXPECT_EQ(*slow->exit_code(), 0u);

  EXPECT_FALSE(Process::open(0).has_value());
  EXPECT_FALSE(Process::start((dir_ / "no-such-program").string(), {}).has_value());
}

TEST_F(ProcessTest, ListsOwnImage) {
  const auto self = executable_path();
  ASSERT_TRUE(self.has_value());
  const auto images = process_image_paths();
  EXPECT_NE(std::find(images.begin(), images.end(), *self), images.end());
}

TEST_F(ProcessTest, SelfDeleteRemovesAwkwardPathLater) {
  const fs::path folder = dir_ / "a&b; $(x) 'q'";
  fs::create_directory(folder);
  const fs::path victim = folder / "zenk-updater-1.exe";
  std::ofstream(victim) << "x";
  ASSERT_TRUE(start_self_delete(victim.string()));
  EXPECT_TRUE(fs::exists(victim));  // not yet: the helper waits first
  for (int i = 0; i < 100 && fs::exists(victim); ++i) std::this_thread::sleep_for(milliseconds(50));
  EXPECT_FALSE(fs::exists(victim));
  EXPECT_TRUE(fs::exists(folder));
}

}  // namespace
}  // namespace zenk::platform
