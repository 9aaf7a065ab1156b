#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/platform/env.h"
#include "common/platform/executable_path.h"
#include "common/platform/process.h"
#include "common/platform/self_delete.h"
#include "testing/core/captured_run.h"
#include "testing/core/eventually.h"
#include "testing/support/temp_home.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace zenk::platform {
namespace {

namespace fs = std::filesystem;
using testing::CapturedRunOptions;
using testing::run_captured;
using std::chrono::milliseconds;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ProcessTest : public ::testing::Test {
 protected:
  testing::TempFolder dir_{"zenk-process-test"};
};

#if defined(_WIN32)

// The probe program beside the test binaries (process_probe.cpp).
const std::string kProbe = ZENK_PROCESS_PROBE;

TEST_F(ProcessTest, ArgumentsArriveUnchanged) {
  // Each argument must reach the program exactly: blanks, quotes, trailing
  // backslashes and backslashes before quotes included, and the characters
  // that only a command interpreter would treat specially.
  const std::vector<std::string> args = {
      "a b",   "\"q\"",   "x;y&z|w", "",          "back\\slash\\", "tr\\\"icky\\\\\"",
      "tab\there", "two  blanks", "%PATH%", "caf\xC3\xA9 \xF0\x9F\x94\x91", "\\\\server\\share\\"};
  const std::string out = (dir_ / "args").string();
  std::vector<std::string> argv = {"write-args", out};
  argv.insert(argv.end(), args.begin(), args.end());
  auto p = Process::start(kProbe, argv);
  ASSERT_TRUE(p.has_value()) << p.error();
  ASSERT_EQ(p->wait(), true);
  EXPECT_EQ(*p->exit_code(), 0u);
  std::string expected;
  for (const auto& a : args) expected += a + "|";
  EXPECT_EQ(slurp(out), expected);
}

TEST_F(ProcessTest, ForwardedTextArrivesAsReceived) {
  const std::string out = (dir_ / "raw").string();
  ASSERT_TRUE(set_env("ZENK_PROBE_OUT", out));
  // The received text is handed on without quoting or splitting: blanks,
  // quotes and backslashes as they are.
  ReceivedArguments received{L"x  \"a  b\" c\\\" \\\\"};
  auto p = Process::start_forwarding(kProbe, "write-raw", received);
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(p->wait(), true);
  EXPECT_EQ(slurp(out), "write-raw x  \"a  b\" c\\\" \\\\");
  // No received text: nothing follows the first argument.
  p = Process::start_forwarding(kProbe, "write-raw", ReceivedArguments{});
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(p->wait(), true);
  EXPECT_EQ(slurp(out), "write-raw");
  unset_env("ZENK_PROBE_OUT");
}

TEST_F(ProcessTest, CapturedRunFeedsInputAndCountsWhatWasNotRead) {
  const std::string input = std::string(100'000, 'a') + "rest";
  auto run = run_captured(kProbe, {"echo", "100000"}, input);
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_EQ(run->exit_code, 3u);
  EXPECT_EQ(run->output, std::string(100'000, 'a'));
  EXPECT_EQ(run->error, "done");
  EXPECT_EQ(run->unread_input, "rest");

  CapturedRunOptions options;
  options.environment = {{"ZENK_PROBE_OUT", (dir_ / "env").string()}};
  run = run_captured(kProbe, {"write-raw"}, "", options);
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(slurp(dir_ / "env"), "write-raw");

  options.limit = milliseconds(300);
  run = run_captured(kProbe, {"sleep", "5000"}, "", options);
  ASSERT_FALSE(run.has_value());
  EXPECT_EQ(run.error(), static_cast<int>(ERROR_TIMEOUT));
}

#else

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

#endif

TEST_F(ProcessTest, ExitCodesAndTimedWaits) {
#if defined(_WIN32)
  const std::string program = kProbe;
  const std::vector<std::string> exit_7 = {"exit", "7"}, sleep_1s = {"sleep", "1000"};
#else
  const std::string program = "/bin/sh";
  const std::vector<std::string> exit_7 = {"-c", "exit 7"}, sleep_1s = {"-c", "sleep 1"};
#endif
  auto fails = Process::start(program, exit_7);
  ASSERT_TRUE(fails.has_value());
  EXPECT_EQ(fails->wait(), true);
  EXPECT_EQ(*fails->exit_code(), 7u);

  auto slow = Process::start(program, sleep_1s);
  ASSERT_TRUE(slow.has_value());
  EXPECT_EQ(slow->wait(milliseconds(50)), false);
  EXPECT_FALSE(slow->exit_code().has_value());
  // Another handle opened by id (SYNCHRONIZE on Windows) waits for the same
  // process.
  auto opened = Process::open(slow->id());
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->wait(::zenk::testing::kGenerousWait), true);
  EXPECT_FALSE(opened->exit_code().has_value());  // not ours to collect
  EXPECT_EQ(slow->wait(), true);
  EXPECT_EQ(*slow->exit_code(), 0u);

  EXPECT_FALSE(Process::open(0).has_value());
#if defined(_WIN32)
  const auto missing = Process::start((dir_ / "no-such-program.exe").string(), {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), static_cast<int>(ERROR_FILE_NOT_FOUND));
#else
  EXPECT_FALSE(Process::start((dir_ / "no-such-program").string(), {}).has_value());
#endif
}

TEST_F(ProcessTest, ProcessRunsUntilItHasEnded) {
  EXPECT_TRUE(process_runs(current_process_id()));
  EXPECT_FALSE(process_runs(0));
  auto child = Process::start(ZENK_PROCESS_PROBE, {"sleep", "120000"});
  ASSERT_TRUE(child.has_value());
  EXPECT_TRUE(process_runs(child->id()));
  ASSERT_TRUE(child->terminate().has_value());
  ASSERT_EQ(child->wait(), true);
  // Ended (and reaped on POSIX; on Windows our handle keeps the id).
  EXPECT_FALSE(process_runs(child->id()));
#if !defined(_WIN32)
  // Another user's process that this one may not signal (EPERM) runs.
  if (::kill(1, 0) != 0 && errno == EPERM) {
    EXPECT_TRUE(process_runs(1));
  }
#endif
}

// Ids that name no process of the system: 0, and on POSIX any id that does
// not fit a pid_t, where kill() would take it for a process group (-1: all
// processes).
TEST_F(ProcessTest, IdsZeroAndFromTwoToThe31AreRefused) {
  for (std::uint32_t id : {0u, 0x8000'0000u, 0x8000'0001u, 0xFFFF'FFFEu, 0xFFFF'FFFFu}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(process_runs(id));
    const auto opened = Process::open(id);
    ASSERT_FALSE(opened.has_value());
#if !defined(_WIN32)
    EXPECT_EQ(opened.error(), ESRCH);
#endif
  }
}

#if !defined(_WIN32)
// The waits of a kernel without pidfd_open: polling the child's status, or
// another process's existence, forced by the test switch.
TEST_F(ProcessTest, PollingWaitsWithoutPidfd) {
  use_polling_waits_for_testing(true);
  auto exits = Process::start("/bin/sh", {"-c", "exit 7"});
  auto stays = Process::start(ZENK_PROCESS_PROBE, {"sleep", "120000"});
  ASSERT_TRUE(exits.has_value() && stays.has_value());
  auto opened = Process::open(stays->id());
  use_polling_waits_for_testing(false);
  ASSERT_TRUE(opened.has_value());

  EXPECT_EQ(exits->wait(), true);
  EXPECT_EQ(*exits->exit_code(), 7u);
  EXPECT_EQ(stays->wait(milliseconds(50)), false);
  EXPECT_EQ(opened->wait(milliseconds(50)), false);
  ASSERT_TRUE(stays->terminate().has_value());
  EXPECT_EQ(stays->wait(), true);
  EXPECT_EQ(*stays->exit_code(), 128u + SIGKILL);
  // Reaped above, so the id is gone for the handle opened by id too.
  EXPECT_EQ(opened->wait(::zenk::testing::kGenerousWait), true);
}
#endif

TEST_F(ProcessTest, NulInProgramOrArgumentIsRefused) {
#if defined(_WIN32)
  const std::string program = kProbe;
  constexpr int kRefused = ERROR_INVALID_PARAMETER;
#else
  const std::string program = "/bin/sh";
  constexpr int kRefused = EINVAL;
#endif
  // The system would take "program<NUL>x" as the program and drop what
  // follows a NUL in an argument (on Windows: the rest of the command line).
  EXPECT_EQ(Process::start(program + std::string("\0x", 2), {}).error(), kRefused);
  EXPECT_EQ(Process::start(program, {"a", std::string("b\0c", 3)}).error(), kRefused);
}

TEST_F(ProcessTest, ListsOwnImage) {
  const auto self = executable_path();
  ASSERT_TRUE(self.has_value());
  const auto images = process_image_paths();
  EXPECT_NE(std::find(images.begin(), images.end(), *self), images.end());
}

TEST_F(ProcessTest, SelfDeleteRemovesFileInAwkwardFolderLater) {
  // Characters that the command interpreter (or a shell) would act on if the
  // folder were part of its text.
#if defined(_WIN32)
  const fs::path folder = dir_ / "a&b; %PATH% !x! 'q' ^(c)";
#else
  const fs::path folder = dir_ / "a&b; $(x) 'q'";
#endif
  fs::create_directory(folder);
  const fs::path victim = folder / "zenk-updater-1.exe";
  std::ofstream(victim) << "x";
  ASSERT_TRUE(start_self_delete(victim.string()));
  EXPECT_TRUE(fs::exists(victim));  // not yet: the helper waits first
  EXPECT_TRUE(::zenk::testing::eventually([&] { return !fs::exists(victim); }))
      << victim << " still there after the wait";
  EXPECT_TRUE(fs::exists(folder));
#if defined(_WIN32)
  // A file name that the script would have to quote is refused.
  EXPECT_FALSE(start_self_delete((folder / "a&b.exe").string()));
  EXPECT_FALSE(start_self_delete((folder / "two words.exe").string()));
#endif
}

}  // namespace
}  // namespace zenk::platform
