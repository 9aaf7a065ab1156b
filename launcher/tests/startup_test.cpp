// The launcher's start-up, run as a process from a real installation.
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "common/platform/env.h"
#include "common/platform/process.h"
#include "launcher/tests/launcher_fixture.h"
#include "update/integrity/integrity_check.h"

namespace zenk::launcher::testing {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using ::zenk::testing::EngineCall;

#if defined(_WIN32)
// A profile path below a file: CreateDirectoryW finds no folder there.
constexpr int kNoFolderThere = 3;    // ERROR_PATH_NOT_FOUND
constexpr int kNotAProgram = 193;    // ERROR_BAD_EXE_FORMAT
#else
constexpr int kNoFolderThere = 20;   // ENOTDIR
constexpr int kNotAProgram = 13;     // EACCES: not executable
#endif

class StartupTest : public LauncherTest {
 protected:
  // The engine arguments of the one start that `args` led to.
  Args engine_args_for(const Args& args) {
    fs::remove(engine() + ".calls");
    const RunResult r = run(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto calls = engine_calls(1);
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? Args{} : calls[0].arguments;
  }
  std::string missing_message() const {
    return "Zenk Browser: محرك Zenk Browser غير موجود.\nThe Zenk Browser engine is missing:\n" +
           install() + "/engine/zenk.exe\n";
  }
  std::string refusal(const update::IntegrityReport& report) const {
    return "Zenk Browser: " + update::integrity_failure_text(report) + "\n";
  }
};

TEST_F(StartupTest, IntactStartPassesProfileAndFilteredArguments) {
  const RunResult r = run({});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  const auto calls = engine_calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].arguments, (Args{"-profile", default_profile()}));
  EXPECT_EQ(calls[0].folder, generic_separators(fs::current_path().string()));  // inherited
  EXPECT_EQ(calls[0].environment[1].second, local());
  EXPECT_TRUE(fs::is_directory(default_profile()));

  const struct {
    Args user;
    Args passed;
  } cases[] = {
      {{"-P", "other", "https://a.example/"}, {"https://a.example/"}},
      {{"x y", "-profile"}, {"x y"}},
      {{"-p", "-profilemanager", "z"}, {"z"}},
      // A mode name in another letter case, or later on, is a user argument.
      {{"--ZENK-verify-install"}, {"--ZENK-verify-install"}},
      {{"u", "--zenk-verify-install"}, {"u", "--zenk-verify-install"}},
  };
  for (const auto& c : cases) {
    Args expected = {"-profile", default_profile()};
    expected.insert(expected.end(), c.passed.begin(), c.passed.end());
    EXPECT_EQ(engine_args_for(c.user), expected) << ::testing::PrintToString(c.user);
  }
}

TEST_F(StartupTest, VerificationModePrintsReport) {
  RunResult r = run({"--zenk-verify-install"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  write_text(engine(), "changed");
  write_text(install() + "/extra.txt", "new");
  r = run({"--zenk-verify-install", "ignored"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "added: extra.txt\nchanged: engine/zenk.exe\n");
  EXPECT_EQ(r.err, "");  // never a message
  // ZENK_ENGINE does not change the mode.
  env_.set("ZENK_ENGINE", engine());
  EXPECT_EQ(run({"--zenk-verify-install"}).exit_code, 3);
}

TEST_F(StartupTest, ChangedInstallationIsRefusedWithFiveLines) {
  for (int i = 1; i <= 7; ++i) write_text(install() + "/added" + std::to_string(i), "x");
  const RunResult r = run({});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, refusal({"added: added1", "added: added2", "added: added3", "added: added4",
                            "added: added5"}));
  EXPECT_EQ(r.err.find("added6"), std::string::npos);
  EXPECT_TRUE(engine_calls(0).empty());
}

TEST_F(StartupTest, ZenkEngineVariable) {
  for (const std::string& named : {install() + "/engine", install() + "/nothing-here"}) {
    env_.set("ZENK_ENGINE", named);
    const RunResult r = run({});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, missing_message());  // the default path, although it exists
  }
  // A named engine skips the integrity check and the staged update.
  const std::string other = place_engine(root() + "/elsewhere", "other-engine");
  env_.set("ZENK_ENGINE", other);
  const std::string installer = stage_update("1.1.19");
  write_text(install() + "/extra.txt", "changed installation");
  const RunResult r = run({"-new-window"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto calls = engine_calls(1, other);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].arguments, (Args{"-profile", default_profile(), "-new-window"}));
  EXPECT_TRUE(exists(update_folder() + "/pending.json"));
  EXPECT_TRUE(wait_for_workers());
  EXPECT_FALSE(result_text().has_value());
}

TEST_F(StartupTest, ProfileFolderChoice) {
  env_.unset("LOCALAPPDATA");
  RunResult r = run({});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "Zenk Browser: LOCALAPPDATA is not set\n");

  const std::string profile = root() + "/p/q/r";
  env_.set("ZENK_PROFILE", profile);
  r = run({});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const auto calls = engine_calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].arguments, (Args{"-profile", profile}));
  EXPECT_TRUE(fs::is_directory(profile));
  fs::remove(engine() + ".calls");

  write_text(root() + "/a-file", "");
  env_.set("ZENK_PROFILE", root() + "/a-file/profile");
  r = run({});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "Zenk Browser: " + root() + "/a-file/profile: " + os_error(kNoFolderThere) + "\n");
}

TEST_F(StartupTest, EngineCandidates) {
  // Only quorvex.exe present: it is started.
  fs::remove_all(install() + "/engine");
  const std::string quorvex = place_engine(install() + "/engine", "quorvex.exe");
  sign_manifest(install(), "1.1.18");
  ASSERT_EQ(run({}).exit_code, 0);
  EXPECT_EQ(engine_calls(1, quorvex).size(), 1u);

  // Neither: the engine-missing message names zenk.exe.
  fs::remove(quorvex);
  sign_manifest(install(), "1.1.18");
  const RunResult r = run({});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, missing_message());
}

TEST_F(StartupTest, EngineThatCannotStart) {
#if defined(_WIN32)
  // A file that is no program, in an installation signed with it.
  write_text(engine(), "not a program");
  sign_manifest(install(), "1.1.18");
#else
  fs::permissions(engine(), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::remove);
#endif
  const RunResult r = run({});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Zenk Browser: " + engine() + ": " + os_error(kNotAProgram) + "\n");
}

TEST_F(StartupTest, ProfileInUseBlocksRepair) {
  // A running engine holds the profile's lock.
  env_.set("ZENK_FAKE_ENGINE_HOLD_LOCK", "1");
  env_.set("ZENK_FAKE_ENGINE_STAY_MS", "20000");
  auto holder = platform::Process::start(engine(), {"-profile", default_profile()});
  ASSERT_TRUE(holder.has_value());
  ASSERT_EQ(engine_calls(1).size(), 1u);  // the record follows the lock
  fs::remove(engine() + ".calls");        // the record is no installed file
  env_.unset("ZENK_FAKE_ENGINE_HOLD_LOCK");
  env_.unset("ZENK_FAKE_ENGINE_STAY_MS");

  // Damaged, with a repair staged: refused, no update attempt.
  stage_update("1.1.18");
  write_text(install() + "/extra.txt", "x");
  RunResult r = run({});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, refusal({"added: extra.txt"}));
  EXPECT_TRUE(exists(update_folder() + "/pending.json"));

  // Intact, with a newer release staged: the engine starts anyway (the
  // launcher has no single-instance logic), and nothing is applied.
  fs::remove(install() + "/extra.txt");
  stage_update("1.1.19");
  r = run({"second"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(engine_calls(1).size(), 1u);
  EXPECT_TRUE(exists(update_folder() + "/pending.json"));
  EXPECT_TRUE(wait_for_workers());
  EXPECT_FALSE(result_text().has_value());
  (void)holder->terminate();
  (void)holder->wait();
}

TEST_F(StartupTest, DamagedWithInstalledVersionStagedIsRepaired) {
  stage_update("1.1.18");
  write_text(engine(), "damaged");
  const RunResult r = run({"-url", "lost"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(wait_for_workers());
  ASSERT_TRUE(result_text().has_value());
  EXPECT_NE(result_text()->find(R"("error":"","ok":true})"), std::string::npos);
  // The worker started the launcher again, without the user's arguments.
  const auto calls = engine_calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].arguments, (Args{"-profile", default_profile()}));
  fs::remove(engine() + ".calls");
  EXPECT_EQ(run({"--zenk-verify-install"}).out, "");
}

TEST_F(StartupTest, DamagedWithOlderStagedIsRefused) {
  stage_update("1.1.17");
  write_text(engine(), "damaged");
  const RunResult r = run({});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, refusal({"changed: engine/zenk.exe"}));
}

// An update cut short: the installer copies the new release's files but not
// its manifest and is killed together with its worker. The next start finds
// the installation damaged and repairs it with the staged newer release.
TEST_F(StartupTest, UpdateKilledHalfWayIsRepairedWithTheStagedRelease) {
  const std::string installer = stage_update("2.0.0", "partial 0\ninstall 0\n");
  write_text(installer + ".release/engine/new-in-2.dll", "part of 2.0.0");
  sign_manifest(installer + ".release", "2.0.0");

  ASSERT_EQ(run({}).exit_code, 0);  // intact, newer staged: handed over
  for (int i = 0; i < 1000 && !exists(installer + ".partial"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(exists(installer + ".partial"));
  // Kill the worker and the installer together.
  std::vector<platform::Process> victims;
  for (const auto& process : platform::running_processes()) {
    const std::string path = generic_separators(process.path);
    if (path != installer && !path.starts_with(temp() + "/zenk-updater-")) continue;
    if (auto opened = platform::Process::open(process.id)) victims.push_back(std::move(*opened));
  }
  ASSERT_EQ(victims.size(), 2u);
  for (auto& victim : victims) {
#if defined(_WIN32)
    // An opened process carries only the rights to wait for it; taskkill
    // asks for the right to end it.
    const std::string taskkill = platform::get_env("SystemRoot").value_or("C:\\windows") +
                                 "\\System32\\taskkill.exe";
    auto kill = platform::Process::start(taskkill, {"/F", "/PID", std::to_string(victim.id())});
    ASSERT_TRUE(kill.has_value());
    (void)kill->wait();
#else
    EXPECT_TRUE(victim.terminate().has_value());
#endif
  }
  for (auto& victim : victims) (void)victim.wait();
  EXPECT_EQ(update::installed_version(install()), "1.1.18");
  EXPECT_EQ(run({"--zenk-verify-install"}).exit_code, 3);  // damaged, old manifest
  EXPECT_FALSE(result_text().has_value());

  const RunResult r = run({});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(wait_for_workers());  // the killed worker's copy is cleared too
  ASSERT_TRUE(result_text().has_value());
  EXPECT_NE(result_text()->find(R"("error":"","ok":true})"), std::string::npos) << *result_text();
  EXPECT_EQ(update::installed_version(install()), "2.0.0");
  EXPECT_FALSE(exists(update_folder() + "/pending.json"));
  EXPECT_FALSE(exists(installer));
  EXPECT_EQ(engine_calls(1).size(), 1u);  // the worker's relaunch started the engine
  fs::remove(engine() + ".calls");
  const RunResult verified = run({"--zenk-verify-install"});
  EXPECT_EQ(verified.exit_code, 0);
  EXPECT_EQ(verified.out, "");
}

TEST_F(StartupTest, IntactWithNewerStagedHandsOver) {
  stage_update("1.1.19");
  const RunResult r = run({"-private-window"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_TRUE(wait_for_workers());
  EXPECT_NE(result_text()->find(R"("ok":true)"), std::string::npos);
  EXPECT_EQ(update::installed_version(install()), "1.1.19");
  // Only the relaunched launcher started the engine, with no user arguments.
  const auto calls = engine_calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].arguments, (Args{"-profile", default_profile()}));
}

TEST_F(StartupTest, RefusedStagedUpdateDoesNotStopTheStart) {
  write_pending(update_folder() + "/setup.exe", signed_envelope("{}", "test-other.key"));
  EXPECT_EQ(run({}).exit_code, 0);
  EXPECT_EQ(engine_calls(1).size(), 1u);
  EXPECT_TRUE(exists(update_folder() + "/pending.json"));  // left in place
  fs::remove(engine() + ".calls");
  // A release that is not newer is removed by the normal start.
  stage_update("1.1.18");
  EXPECT_EQ(run({}).exit_code, 0);
  EXPECT_FALSE(exists(update_folder() + "/pending.json"));
}

}  // namespace
}  // namespace zenk::launcher::testing
