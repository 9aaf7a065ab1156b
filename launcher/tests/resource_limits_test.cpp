// The static launcher's verification mode under small limits of open files
// (ulimit -n) and address space (ulimit -v), set by a shell that then
// becomes the launcher (POSIX): every run gives the true result (an intact
// installation: exit 0, nothing written) or ends with exit 2 and the text of
// the resource that ran out; never a report line, which would call intact
// files missing, and never a signal.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "launcher/tests/launcher_fixture.h"
#include "testing/core/captured_run.h"

namespace zenk::launcher::testing {
namespace {

#if !defined(_WIN32)
class ResourceLimitTest : public LauncherTest {
 protected:
  // The verification mode run by `sh -c 'ulimit LIMIT; exec launcher ...'`;
  // the shell's (and so the launcher's) standard streams are descriptors
  // 0 to 2.
  zenk::testing::CapturedRun verify_under(const std::string& limit) {
    const auto run = zenk::testing::run_captured(
        "/bin/sh", {"-c", "ulimit " + limit + " && exec \"$0\" --zenk-verify-install", launcher()},
        "");
    zenk::testing::CapturedRun none;
    none.exit_code = 255;  // not run at all
    return run.value_or(none);
  }

  // True for a run that is the true result or an end for want of a
  // resource; `texts` are the resource texts that may end it.
  static void expect_true_or_shortage(const zenk::testing::CapturedRun& run,
                                      const std::vector<std::string>& texts) {
    EXPECT_EQ(run.output, "");  // no report line: the installation is intact
    if (run.exit_code == 0) {
      EXPECT_EQ(run.error, "");
      return;
    }
    EXPECT_EQ(run.exit_code, 2u) << run.error;
    bool known = false;
    for (const auto& text : texts) known = known || run.error == text + "\n";
    EXPECT_TRUE(known) << run.error;
  }
};

// The sanitizer builds' launcher is linked with shared libraries, which the
// loader cannot open with no descriptor left, and their runtime needs
// descriptors of its own: both would fail before the launcher's code runs.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(ResourceLimitTest, FewOpenFiles) {
  const std::vector<std::string> texts = {os_error(EMFILE), os_error(ENFILE), "out of memory"};
  for (int files = 3; files <= 12; ++files) {
    SCOPED_TRACE("ulimit -n " + std::to_string(files));
    expect_true_or_shortage(verify_under("-n " + std::to_string(files)), texts);
  }
  // With room enough the installation is intact.
  EXPECT_EQ(verify_under("-n 64").exit_code, 0u);
}

// Below some limit the system cannot even load the program: the shell's
// exec fails (exit 127), or fails past its point of no return and the
// kernel ends the process with SIGSEGV. From the smallest limit at which the
// launcher runs (it exits with one of its own codes), 4 MiB of limits in
// steps of 64 KiB.
TEST_F(ResourceLimitTest, SmallAddressSpace) {
  constexpr int kStepKiB = 64;
  const auto launcher_ran = [](std::uint32_t code) { return code == 0 || code == 2 || code == 3; };
  int floor_kib = 1024;
  while (floor_kib < 64 * 1024 &&
         !launcher_ran(verify_under("-v " + std::to_string(floor_kib)).exit_code)) {
    floor_kib += kStepKiB;
  }
  ASSERT_LT(floor_kib, 64 * 1024) << "the launcher never ran";
  for (int kib = floor_kib; kib <= floor_kib + 4096; kib += kStepKiB) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    expect_true_or_shortage(verify_under("-v " + std::to_string(kib)), {"out of memory"});
  }
}
#endif
#endif

}  // namespace
}  // namespace zenk::launcher::testing
