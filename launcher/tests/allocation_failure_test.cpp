// An allocation failure anywhere after main ends the launcher with its own
// message and exit code, never with a signal or an abort from a library:
// the verification mode and the normal start of an intact installation, with
// each allocation made to fail in turn (testing/failing_malloc, Linux).
#include <gtest/gtest.h>

#include "launcher/tests/launcher_fixture.h"
#include "testing/support/allocation_sweep.h"

namespace zenk::launcher::testing {
namespace {

#if defined(ZENK_FAILING_MALLOC)
class LauncherAllocationTest : public LauncherTest {
 protected:
  // The preloaded allocator reaches only a program that links the C
  // library dynamically: the installation gets that copy of the launcher.
  void SetUp() override {
    LauncherTest::SetUp();
    place_program(ZENK_SHARED_TEST_LAUNCHER, program_name("zenk-browser"), install());
    sign_manifest(install(), "1.1.18");
  }

  std::vector<::zenk::testing::SweptRun> sweep(const std::vector<std::string>& args) {
    int runs = 0;
    return ::zenk::testing::sweep_allocations(
        ZENK_FAILING_MALLOC, root() + "/seen", [&](auto environment) {
          zenk::testing::CapturedRunOptions options;
          options.environment = std::move(environment);
          // The engine inherits the allocator; a start records it anyway.
          // It may outlive its launcher, and write (an allocation failure of
          // its own) after the next run has begun: each run gets files of
          // its own.
          const std::string name = root() + "/run" + std::to_string(++runs);
          options.output_file = name + ".out";
          options.error_file = name + ".err";
          auto run = zenk::testing::run_captured(launcher(), args, "", options);
          zenk::testing::CapturedRun result = run.value_or(::zenk::testing::kNoRun);
          result.output = read_text(options.output_file);
          result.error = read_text(options.error_file);
          return result;
        });
  }
};

TEST_F(LauncherAllocationTest, VerificationMode) {
  const auto runs = sweep({"--zenk-verify-install"});
  EXPECT_FALSE(runs.empty());
  for (const auto& [fail_at, run] : runs) {
    // Intact (0), or a file that could not be hashed for want of memory (3).
    if (run.exit_code == 0 || run.exit_code == 3) continue;
    EXPECT_EQ(run.exit_code, 2u) << "allocation " << fail_at << ": " << run.error;
    EXPECT_EQ(run.error, "Zenk Browser: out of memory\n") << "allocation " << fail_at;
  }
}

TEST_F(LauncherAllocationTest, NormalStart) {
  const auto runs = sweep({});
  EXPECT_FALSE(runs.empty());
  for (const auto& [fail_at, run] : runs) {
    if (run.exit_code == 0) continue;
    // The report of a file that could not be hashed, or out of memory.
    EXPECT_TRUE(run.exit_code == 2 || run.exit_code == 3)
        << "allocation " << fail_at << ": " << run.exit_code << " " << run.error;
    if (run.exit_code == 2) {
      EXPECT_EQ(run.error, "Zenk Browser: out of memory\n") << "allocation " << fail_at;
    }
  }
}
#endif

}  // namespace
}  // namespace zenk::launcher::testing
