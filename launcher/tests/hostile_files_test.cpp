// Files that are not regular files, or far too long, where the launcher
// reads an installation file, the manifest, pending.json or the staged
// installer: every run ends (a watchdog fails the test after 20 s instead of
// letting it hang) with the report, message or result of a file that cannot
// be read.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "launcher/tests/launcher_fixture.h"
#include "update/integrity/integrity_check.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zenk::launcher::testing {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)
// How a path is made hostile.
struct Hostile {
  const char* name;
  std::function<void(const std::string& path)> make;
};

void make_fifo(const std::string& path) {
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}
void link_to_zero(const std::string& path) {
  fs::remove(path);
  fs::create_symlink("/dev/zero", path);
}
// A sparse file of 1 GiB: no room taken, far past every limit.
void make_sparse(const std::string& path) {
  fs::remove(path);
  std::ofstream(path).close();
  fs::resize_file(path, std::uintmax_t{1} << 30);
}

const Hostile kNotRegular[] = {{"fifo", make_fifo}, {"link_to_dev_zero", link_to_zero}};
const Hostile kUnreadable[] = {
    {"fifo", make_fifo}, {"link_to_dev_zero", link_to_zero}, {"sparse_1_gib", make_sparse}};

class HostileFilesTest : public LauncherTest, public ::testing::WithParamInterface<Hostile> {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    run_limit_ = std::chrono::seconds(20);
  }
  // The verification mode reports `line` alone and ends with 3; the normal
  // start refuses with it.
  void expect_refused_with(const std::string& line) {
    const RunResult verified = run({"--zenk-verify-install"});
    EXPECT_EQ(verified.exit_code, 3);
    EXPECT_EQ(verified.out, line + "\n");
    const RunResult started = run({});
    EXPECT_EQ(started.exit_code, 3);
    EXPECT_EQ(started.err, "Zenk Browser: " + update::integrity_failure_text({line}) + "\n");
  }
};

class NotRegularTest : public HostileFilesTest {};
class UnreadableTest : public HostileFilesTest {};

TEST_P(NotRegularTest, ListedInstallationFileIsMissing) {
  GetParam().make(engine());
  expect_refused_with("missing: engine/zenk.exe");
}

TEST_P(UnreadableTest, ManifestIsMissing) {
  GetParam().make(install() + "/zenk-integrity.json");
  expect_refused_with("zenk-integrity.json missing");
}

TEST_P(UnreadableTest, PendingJsonIsNothingPending) {
  stage_update("1.1.19");
  const std::string pending = update_folder() + "/pending.json";
  GetParam().make(pending);
  const RunResult started = run({});
  EXPECT_EQ(started.exit_code, 0) << started.err;
  EXPECT_EQ(engine_calls(1).size(), 1u);  // intact: the engine starts
  // The update worker finds nothing to do either.
  const std::string worker = place_program(ZENK_TEST_LAUNCHER, program_name("zenk-updater-1"), temp());
  EXPECT_EQ(run({"--zenk-apply-update-run", install(), "0"}, worker).exit_code, 0);
  EXPECT_FALSE(result_text().has_value());
  EXPECT_TRUE(wait_for_workers());
}

TEST_P(NotRegularTest, StagedInstallerIsRefused) {
  const std::string installer = stage_update("1.1.19");
  GetParam().make(installer);
  const RunResult started = run({});
  EXPECT_EQ(started.exit_code, 0) << started.err;
  EXPECT_EQ(engine_calls(1).size(), 1u);  // refused quietly; the engine starts
  const std::string worker = place_program(ZENK_TEST_LAUNCHER, program_name("zenk-updater-1"), temp());
  EXPECT_EQ(run({"--zenk-apply-update-run", install(), "0"}, worker).exit_code, 1);
  ASSERT_TRUE(result_text().has_value());
  EXPECT_NE(result_text()->find(R"("error":"refused: file: not a regular file","ok":false})"),
            std::string::npos)
      << *result_text();
  EXPECT_FALSE(exists(update_folder() + "/pending.json"));
  EXPECT_TRUE(wait_for_workers());
}

// The parameter prints as its name, not as the bytes of its std::function.
void PrintTo(const Hostile& hostile, std::ostream* os) { *os << hostile.name; }

INSTANTIATE_TEST_SUITE_P(Kinds, NotRegularTest, ::testing::ValuesIn(kNotRegular),
                         [](const auto& test_case) { return std::string(test_case.param.name); });
INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableTest, ::testing::ValuesIn(kUnreadable),
                         [](const auto& test_case) { return std::string(test_case.param.name); });
#endif

}  // namespace
}  // namespace zenk::launcher::testing
