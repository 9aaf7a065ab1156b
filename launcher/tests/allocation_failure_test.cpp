// An allocation failure anywhere ends the launcher with its own message and
// exit code, never with a signal, an abort from a library or a false
// report: the verification mode and the normal start of an intact
// installation, with each allocation made to fail in turn, alone or with
// every one after it, counted from main or from the program's load
// (testing/failing_malloc, Linux). A run gives the true result (intact: exit
// 0, the engine started) or "out of memory" with exit 2; a "missing" line, a
// refusal or a repair would be false.
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/tests/launcher_fixture.h"
#include "testing/core/allocation_sweep.h"

namespace zenk::launcher::testing {
namespace {

#if defined(ZENK_FAILING_MALLOC)
using ::zenk::testing::SweepMode;

// The ways memory runs out. The engine that a start starts allocates
// normally: its failures are not the launcher's. Runs make far fewer than
// kDenseAllocations allocations, so every allocation of a run is failed.
struct SweepCase {
  const char* name;
  SweepMode mode;
};
constexpr SweepCase kSweeps[] = {
    {"one allocation counted from main", {.onward = false, .from_load = false, .not_inherited = true}},
    {"one allocation counted from load", {.onward = false, .from_load = true, .not_inherited = true}},
    // The C++ runtime's reserve for thrown exceptions is among the first
    // allocations: without it a throw ends in std::terminate.
    {"every allocation on, counted from load", {.onward = true, .from_load = true, .not_inherited = true}},
};

class LauncherAllocationTest : public LauncherTest {
 protected:
  // The preloaded allocator reaches only a program that links the C
  // library dynamically: the installation gets that copy of the launcher.
  void SetUp() override {
    LauncherTest::SetUp();
    place_program(ZENK_SHARED_TEST_LAUNCHER, program_name("zenk-browser"), install());
    sign_manifest(install(), "1.1.18");
  }

  std::vector<::zenk::testing::SweptRun> sweep(const std::vector<std::string>& args,
                                               SweepMode mode) {
    int runs = 0;
    return ::zenk::testing::sweep_allocations(
        ZENK_FAILING_MALLOC, root() + "/seen",
        [&](auto environment) {
          zenk::testing::CapturedRunOptions options;
          options.environment = std::move(environment);
          const std::string name = root() + "/run" + std::to_string(++runs);
          options.output_file = name + ".out";
          options.error_file = name + ".err";
          auto run = zenk::testing::run_captured(launcher(), args, "", options);
          zenk::testing::CapturedRun result = run.value_or(::zenk::testing::kNoRun);
          result.output = read_text(options.output_file);
          result.error = read_text(options.error_file);
          // A started engine records its start beside itself, inside the
          // installation: gone again, the next run finds it intact.
          if (result.exit_code == 0 && args.empty()) {
            (void)engine_calls(1);
            std::filesystem::remove(engine() + ".calls");
          }
          return result;
        },
        mode);
  }
};

TEST_F(LauncherAllocationTest, VerificationMode) {
  for (const SweepCase& sweep_case : kSweeps) {
    SCOPED_TRACE(sweep_case.name);
    const auto runs = sweep({"--zenk-verify-install"}, sweep_case.mode);
    EXPECT_FALSE(runs.empty());
    for (const auto& [fail_at, run] : runs) {
      SCOPED_TRACE("allocation " + std::to_string(fail_at));
      EXPECT_EQ(run.output, "");  // no report line: the installation is intact
      if (run.exit_code == 0) {
        EXPECT_EQ(run.error, "");
        continue;
      }
      EXPECT_EQ(run.exit_code, 2u) << run.error;
      // No message box in this mode: the text alone on standard error.
      EXPECT_EQ(run.error, "out of memory\n");
    }
  }
}

TEST_F(LauncherAllocationTest, NormalStart) {
  for (const SweepCase& sweep_case : kSweeps) {
    SCOPED_TRACE(sweep_case.name);
    const auto runs = sweep({}, sweep_case.mode);
    EXPECT_FALSE(runs.empty());
    for (const auto& [fail_at, run] : runs) {
      SCOPED_TRACE("allocation " + std::to_string(fail_at));
      if (run.exit_code == 0) continue;  // the engine was started
      // Neither a refusal (3) nor a signal: out of memory.
      EXPECT_EQ(run.exit_code, 2u) << run.error;
      EXPECT_EQ(run.error, "Zenk Browser: out of memory\n");
    }
  }
  // Nothing was staged, so nothing was repaired: no update worker ran.
  EXPECT_FALSE(exists(update_folder() + "/result.json"));
}
#endif

}  // namespace
}  // namespace zenk::launcher::testing
