// The launcher never takes a staged release below the version it was built
// as (update::built_in_version, the build setting ZENK_BUILT_IN_VERSION),
// whatever older signed manifest the installation holds: not as an update
// of an intact installation, and not as the repair of a damaged one.
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/tests/launcher_fixture.h"
#include "update/integrity/integrity_check.h"
#include "update/trust/version.h"

namespace zenk::launcher::testing {
namespace {

class VersionFloorTest : public LauncherTest,
                         public ::testing::WithParamInterface<bool> {};

TEST_P(VersionFloorTest, ReleaseBelowTheBuiltInVersionIsNotTaken) {
  const bool damaged = GetParam();
  // A manifest and a staged release both older than the build.
  ASSERT_TRUE(update::version_newer(update::built_in_version(), "0.0.2"));
  sign_manifest(install(), "0.0.1");
  if (damaged) write_text(install() + "/engine/zenk.exe.extra", "planted");
  stage_update("0.0.2");

  const RunResult r = run({});
  EXPECT_TRUE(wait_for_workers());
  EXPECT_FALSE(result_text().has_value());  // no update worker ran
  if (damaged) {
    EXPECT_EQ(r.exit_code, 3) << r.err;  // refused, not repaired with 0.0.2
    EXPECT_NE(r.err.find("added: engine/zenk.exe.extra"), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(r.exit_code, 0) << r.err;  // the engine, not the older release
    EXPECT_EQ(engine_calls(1).size(), 1u);
  }
  EXPECT_FALSE(exists(update_folder() + "/pending.json"));  // not newer: dropped
}

INSTANTIATE_TEST_SUITE_P(Installation, VersionFloorTest, ::testing::Values(false, true),
                         [](const auto& test_case) { return test_case.param ? "Damaged" : "Intact"; });

}  // namespace
}  // namespace zenk::launcher::testing
