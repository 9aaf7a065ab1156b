// The update worker and the "--zenk-apply-update" mode, run as processes
// with real pending.json files, installers and result.json output.
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "common/json/reader.h"
#include "common/json/writer.h"
#include "common/platform/process.h"
#include "launcher/tests/launcher_fixture.h"
#include "update/integrity/integrity_check.h"

namespace zenk::launcher::testing {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

class UpdateTest : public LauncherTest {
 protected:
  // Runs a temp copy of the launcher as update worker, as start_update_worker
  // would, and returns its exit code.
  int run_worker(bool relaunch = false) {
    // A fresh name each time: an earlier worker's self-delete must not meet it.
    const std::string worker = place_program(
        ZENK_TEST_LAUNCHER, program_name("zenk-updater-test-" + std::to_string(++workers_)), temp());
    Args args = {"--zenk-apply-update-run", install(), "0"};
    if (relaunch) args.push_back("--relaunch");
    const RunResult r = run(args, worker);
    EXPECT_EQ(r.err, "");
    return r.exit_code;
  }
  // The "error" text of result.json, after checking the file's exact form:
  // compact, exactly "at", "error" and "ok" in this order.
  std::optional<std::string> result_error(bool ok) {
    const auto text = result_text();
    if (!text) return std::nullopt;
    const auto value = json::parse(*text, json::Duplicates::kRefuse);
    EXPECT_TRUE(value.has_value()) << *text;
    if (!value) return std::nullopt;
    EXPECT_EQ(std::string_view(json::to_text(*value, json::MemberOrder::kAsInserted)), *text);
    const auto& members = value->as_object();
    EXPECT_EQ(members.size(), 3u);
    if (members.size() != 3) return std::nullopt;
    EXPECT_EQ(std::string_view(members[0].name), "at");
    EXPECT_GT(members[0].value.as_u64().value_or(0), 1'700'000'000u);
    EXPECT_EQ(std::string_view(members[1].name), "error");
    EXPECT_EQ(std::string_view(members[2].name), "ok");
    EXPECT_EQ(members[2].value.as_bool(), ok);
    return std::string(members[1].value.as_string());
  }
  std::string pending() const { return update_folder() + "/pending.json"; }
  // How often the staged fake installer at `installer` has run.
  int installer_runs(const std::string& installer) const {
    return exists(installer + ".runs") ? std::stoi(read_text(installer + ".runs")) : 0;
  }
  // A start by the user that hands over: the engine calls made once the
  // update worker has ended (by the launcher it started again).
  std::vector<::zenk::testing::EngineCall> user_start() {
    fs::remove(engine() + ".calls");
    EXPECT_EQ(run({}).exit_code, 0);
    EXPECT_TRUE(wait_for_workers());
    return engine_calls(1);
  }
  int workers_ = 0;
  // The installer's log; the paths in it come back with "/" (see
  // generic_separators).
  std::string log() const { return generic_separators(read_text(update_folder() + "/install.log")); }
};

// Refusals: result.json says why, pending.json is deleted, the installer stays.
struct RefusalCase {
  const char* name;
  std::function<void(UpdateTest&, const std::string& installer)> stage;
  std::string error;  // after "refused: "
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public UpdateTest, public ::testing::WithParamInterface<RefusalCase> {
 public:
  using UpdateTest::release_payload;
  using UpdateTest::signed_envelope;
  using UpdateTest::update_folder;
  using UpdateTest::write_pending;
};

std::string truncated_error(const std::string& installer) {
  const auto size = fs::file_size(installer);
  return "file: size " + std::to_string(size - 1) + " != " + std::to_string(size);
}

const RefusalCase kRefusals[] = {
    {"not_json", [](UpdateTest&, const std::string& installer) {
       write_text((fs::path(installer).parent_path() / "pending.json").string(), "{\"path\":");
     }, "pending.json is not JSON"},
    {"installer_in_subfolder", [](UpdateTest& t, const std::string& installer) {
       auto& r = static_cast<RefusalTest&>(t);
       const std::string moved = r.update_folder() + "/sub/zenk-setup.exe";
       fs::create_directories(fs::path(moved).parent_path());
       fs::copy_file(installer, moved);
       r.write_pending(moved, r.signed_envelope(r.release_payload("1.1.19", moved)));
     }, "installer outside the update folder"},
    {"installer_name_with_nul", [](UpdateTest& t, const std::string& installer) {
       auto& r = static_cast<RefusalTest&>(t);
       r.write_pending(installer + std::string("\0x", 2),
                       r.signed_envelope(r.release_payload("1.1.19", installer)));
     }, "installer outside the update folder"},
    {"installer_relative", [](UpdateTest& t, const std::string& installer) {
       auto& r = static_cast<RefusalTest&>(t);
       r.write_pending("zenk-setup.exe", r.signed_envelope(r.release_payload("1.1.19", installer)));
     }, "installer outside the update folder"},
    {"envelope_unknown_key", [](UpdateTest& t, const std::string& installer) {
       auto& r = static_cast<RefusalTest&>(t);
       r.write_pending(installer, r.signed_envelope(r.release_payload("1.1.19", installer),
                                                    "test-other.key"));
     }, "signature"},
    {"envelope_not_json", [](UpdateTest& t, const std::string& installer) {
       static_cast<RefusalTest&>(t).write_pending(installer, "not an envelope");
     }, "format: not JSON"},
    {"payload_kind", [](UpdateTest& t, const std::string& installer) {
       auto& r = static_cast<RefusalTest&>(t);
       std::string payload = r.release_payload("1.1.19", installer);
       payload.replace(payload.find("release"), 7, "files");
       r.write_pending(installer, r.signed_envelope(payload));
     }, "wrong kind"},
    {"installer_absent", [](UpdateTest&, const std::string& installer) {
       fs::rename(installer, installer + ".away");
     }, "file: " + os_error(2)},  // ENOENT; ERROR_FILE_NOT_FOUND on Windows
    {"installer_truncated", [](UpdateTest&, const std::string& installer) {
       const auto size = fs::file_size(installer);
       fs::resize_file(installer, size - 1);
       fs::rename(installer, installer + ".short");
       fs::copy_file(installer + ".short", installer);
       fs::resize_file(installer + ".short", size);  // remember the size for the text
     }, ""},
    {"installer_digest", [](UpdateTest&, const std::string& installer) {
       std::fstream f(installer, std::ios::in | std::ios::out | std::ios::binary);
       f.seekp(100);
       f.put('\x5a');
     }, "file: sha256"},
    {"no_size_nonempty_installer", [](UpdateTest& t, const std::string& installer) {
       auto& r = static_cast<RefusalTest&>(t);
       std::string payload = r.release_payload("1.1.19", installer);
       payload.erase(payload.find(",\"size\""));
       r.write_pending(installer, r.signed_envelope(payload + "}"));
     }, ""},
};

TEST_P(RefusalTest, RecordsAndDeletesPending) {
  const RefusalCase& c = GetParam();
  const std::string installer = stage_update("1.1.19");
  c.stage(*this, installer);
  std::string expected = c.error;
  if (std::string_view(c.name) == "installer_truncated") expected = truncated_error(installer + ".short");
  if (std::string_view(c.name) == "no_size_nonempty_installer") {
    expected = "file: size " + std::to_string(fs::file_size(installer)) + " != 0";
  }
  EXPECT_EQ(run_worker(), 1);
  EXPECT_EQ(result_error(false), "refused: " + expected);
  EXPECT_FALSE(exists(pending()));
  EXPECT_EQ(log(), "");  // the installer never ran
  EXPECT_EQ(update::installed_version(install()), "1.1.18");
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(UpdateTest, QuietOutcomes) {
  // LOCALAPPDATA absent: 2 at once, nothing written, no relaunch.
  env_.unset("LOCALAPPDATA");
  EXPECT_EQ(run_worker(true), 2);
  EXPECT_TRUE(engine_calls(0).empty());
  env_.set("LOCALAPPDATA", local());

  // Nothing staged: 0, nothing written; the relaunch follows.
  EXPECT_EQ(run_worker(true), 0);
  EXPECT_FALSE(result_text().has_value());
  EXPECT_EQ(engine_calls(1).size(), 1u);
  fs::remove(engine() + ".calls");

  // A release that is not newer: pending.json deleted, installer kept.
  const std::string installer = stage_update("1.1.18");
  EXPECT_EQ(run_worker(), 0);
  EXPECT_FALSE(result_text().has_value());
  EXPECT_FALSE(exists(pending()));
  EXPECT_TRUE(exists(installer));

  // Repairing, a release older than the installed version: pending.json
  // deleted.
  stage_update("1.1.17");
  write_text(install() + "/engine/extra.dll", "damage");
  EXPECT_EQ(run_worker(), 0);
  EXPECT_FALSE(result_text().has_value());
  EXPECT_FALSE(exists(pending()));
  EXPECT_TRUE(wait_for_workers());
}

// Worker copies that killed workers left behind go at the next worker start;
// a copy that runs, and files of another name, stay.
TEST_F(UpdateTest, WorkerStartRemovesCopiesOfWorkersThatNoLongerRun) {
  // A copy killed half way leaves its partial file; one whose writer runs
  // (this test) stays.
  const std::vector<std::string> stale = {program_name("zenk-updater-4000000001"),
                                          program_name("zenk-updater-7"),
                                          program_name("zenk-updater-7") + ".part-4000000001-0"};
  const std::vector<std::string> kept = {
      program_name("zenk-updater-12a"), program_name("zenk-updater-"),
      program_name("zenk-updater-12345678901"), "zenk-updater-9.txt", "zenk-updater-8.log",
      program_name("zenk-updater-8") + ".part-" + std::to_string(platform::current_process_id()) +
          "-0"};
  for (const auto& name : stale) write_text(temp() + "/" + name, "left behind");
  for (const auto& name : kept) write_text(temp() + "/" + name, "not a worker copy");
  // A copy that is running.
  env_.set("ZENK_FAKE_ENGINE_STAY_MS", "20000");
  const std::string running = place_engine(temp(), program_name("zenk-updater-31"));
  auto process = platform::Process::start(running, {"-profile", default_profile()});
  env_.unset("ZENK_FAKE_ENGINE_STAY_MS");
  ASSERT_TRUE(process.has_value());
  ASSERT_EQ(engine_calls(1, running).size(), 1u);  // it runs

  EXPECT_EQ(run_worker(), 0);
  for (const auto& name : stale) EXPECT_FALSE(exists(temp() + "/" + name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(exists(temp() + "/" + name)) << name;
  EXPECT_TRUE(exists(running));
  (void)process->terminate();
  (void)process->wait();
  for (const auto& name : kept) fs::remove(temp() + "/" + name);
  fs::remove(running);
  fs::remove(running + ".calls");
}

TEST_F(UpdateTest, ConfirmedUpdateClearsStagedFiles) {
  const std::string installer = stage_update("1.1.19");
  // An upper-case digest in the announcement is accepted.
  std::string payload = release_payload("1.1.19", installer);
  const auto at = payload.find("\"sha256\":\"") + 10;
  for (std::size_t i = at; i < at + 64; ++i) payload[i] = static_cast<char>(std::toupper(payload[i]));
  write_pending(installer, signed_envelope(payload));

  EXPECT_EQ(run_worker(true), 0);
  EXPECT_EQ(result_error(true), "");
  EXPECT_FALSE(exists(pending()));
  EXPECT_FALSE(exists(installer));
  EXPECT_EQ(update::installed_version(install()), "1.1.19");
  EXPECT_EQ(log(), "run: /VERYSILENT /SUPPRESSMSGBOXES /NORESTART /CURRENTUSER /CLOSEAPPLICATIONS /DIR=" +
                       install() + " /LOG=" + update_folder() + "/install.log\ninstalled\nexit 0\n");
  // Relaunched without arguments.
  const auto calls = engine_calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].arguments, (Args{"-profile", default_profile()}));
  // The worker copy removes itself.
  EXPECT_TRUE(wait_for_workers());
}

TEST_F(UpdateTest, SecondRunCountsAfterUnconfirmedFirst) {
  // Exit 0 but the old version left: the second run installs.
  stage_update("1.1.19", "keep 0\ninstall 0\n");
  EXPECT_EQ(run_worker(), 0);
  EXPECT_EQ(result_error(true), "");
  EXPECT_EQ(update::installed_version(install()), "1.1.19");
  EXPECT_NE(log().find("kept\nexit 0\nrun:"), std::string::npos);
}

TEST_F(UpdateTest, UnconfirmedTwiceIsReported) {
  const struct {
    const char* plan;
    const char* error;
  } cases[] = {
      {"keep 1\n", "installer exit Some(1), files intact: true"},
      {"keep 0\n", "installer exit Some(0), files intact: true"},
      {"keep 0\nkeep 255\n", "installer exit Some(255), files intact: true"},
  };
  for (const auto& c : cases) {
    fs::remove_all(update_folder());
    const std::string installer = stage_update("1.1.19", c.plan);
    EXPECT_EQ(run_worker(), 1);
    EXPECT_EQ(result_error(false), c.error);
    EXPECT_TRUE(exists(pending()));  // both stay for the next start
    EXPECT_TRUE(exists(installer));
  }
  // An installer that damages the installation and fails.
  fs::remove_all(update_folder());
  const std::string installer = stage_update("1.1.19", "install 3\n");
  write_text(installer + ".release/zenk-integrity.json", "broken");
  EXPECT_EQ(run_worker(), 1);
  EXPECT_EQ(result_error(false), "installer exit Some(3), files intact: false");
}

// A release that never confirms costs one attempt (at most two installer
// runs) per start by the user, and three attempts in all; the engine starts
// after each. Another release is tried afresh.
TEST_F(UpdateTest, UnconfirmedReleaseIsTriedOncePerStartAndThreeTimesInAll) {
  const std::string installer = stage_update("1.1.19", "keep 1\n");
  env_.set("ZENK_FAKE_ENGINE_RECORD", "ZENK_AFTER_UPDATE");
  for (int start = 1; start <= 4; ++start) {
    const auto calls = user_start();
    ASSERT_EQ(calls.size(), 1u) << "start " << start;
    EXPECT_EQ(calls[0].environment[0].second, std::nullopt);  // the engine never sees the mark
    EXPECT_EQ(installer_runs(installer), 2 * std::min(start, 3)) << "start " << start;
  }
  EXPECT_EQ(result_error(false), "installer exit Some(1), files intact: true");
  EXPECT_TRUE(exists(pending()));

  stage_update("1.1.20");
  EXPECT_EQ(user_start().size(), 1u);
  EXPECT_EQ(result_error(true), "");
  EXPECT_EQ(update::installed_version(install()), "1.1.20");
  EXPECT_FALSE(exists(update_folder() + "/attempts.json"));
}

// A release whose manifest carries another version than its announcement:
// one attempt, then the engine starts from the intact installation it left.
TEST_F(UpdateTest, ReleaseOfAnotherVersionIsTriedOnce) {
  const std::string installer = stage_update("2.0.0");
  sign_manifest(installer + ".release", "1.5.0");
  EXPECT_EQ(user_start().size(), 1u);
  EXPECT_EQ(installer_runs(installer), 2);
  EXPECT_EQ(result_error(false), "installer exit Some(0), files intact: true");
  EXPECT_EQ(update::installed_version(install()), "1.5.0");
  EXPECT_TRUE(exists(pending()));
}

// Damage that the staged release cannot mend (a file that no release owns):
// each attempt runs the installer twice, the start that follows it shows the
// refusal, and once three attempts have failed no start hands it over again.
TEST_F(UpdateTest, DamageTheReleaseCannotMendEndsInTheRefusal) {
  const std::string installer = stage_update("1.1.18");
  write_text(install() + "/notes.txt", "no release owns this");
  const std::string refusal =
      "Zenk Browser: " + update::integrity_failure_text({"added: notes.txt"}) + "\n";
  for (int attempt = 1; attempt <= 3; ++attempt) {
    EXPECT_EQ(run_worker(), 1);
    EXPECT_EQ(installer_runs(installer), 2 * attempt);
    EXPECT_EQ(result_error(false), "installer exit Some(0), files intact: false");
    // The start that the worker makes after its attempt.
    env_.set("ZENK_AFTER_UPDATE", "1");
    const RunResult after = run({});
    env_.unset("ZENK_AFTER_UPDATE");
    EXPECT_EQ(after.exit_code, 3);
    EXPECT_EQ(after.err, refusal);
    EXPECT_EQ(installer_runs(installer), 2 * attempt);
  }
  const RunResult r = run({});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err, refusal);
  EXPECT_EQ(run_worker(), 1);
  EXPECT_EQ(result_error(false), "not attempted: 3 attempts at this release failed");
  EXPECT_EQ(installer_runs(installer), 6);
  EXPECT_TRUE(exists(pending()));
  EXPECT_TRUE(wait_for_workers());
}

#if !defined(_WIN32)
// A refusal that cannot be recorded (a file-size limit of 0 stands in for a
// full disk; the worker itself turns the limit's signal into an error)
// leaves no earlier success behind for the browser side to read.
TEST_F(UpdateTest, OutcomeThatCannotBeWrittenLeavesNoEarlierOne) {
  write_text(pending(), "not JSON");
  write_text(update_folder() + "/result.json", R"({"at":1,"error":"","ok":true})");
  const std::string worker = place_program(ZENK_TEST_LAUNCHER, "zenk-updater-full", temp());
  const RunResult r = run({"-c", "ulimit -f 0; exec \"$0\" \"$@\"", worker,
                           "--zenk-apply-update-run", install(), "0"},
                          "/bin/sh");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(exists(pending()));
  EXPECT_FALSE(result_text().has_value());
  EXPECT_TRUE(wait_until_gone(worker));
}
#endif

TEST_F(UpdateTest, InstallerThatCannotStart) {
#if defined(_WIN32)
  // An installer that is no program (announced as it is, so it passes the
  // checks): CreateProcessW refuses it.
  fs::remove_all(update_folder());
  const std::string installer = update_folder() + "/zenk-setup.exe";
  write_text(installer, "not a program");
  make_installation(installer + ".release", "1.1.19");
  write_pending(installer, signed_envelope(release_payload("1.1.19", installer)));
  constexpr int kNotAProgram = 193;  // ERROR_BAD_EXE_FORMAT
#else
  const std::string installer = stage_update("1.1.19");
  fs::permissions(installer, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::remove);
  constexpr int kNotAProgram = 13;  // EACCES
#endif
  EXPECT_EQ(run_worker(), 1);
  EXPECT_EQ(result_error(false), os_error(kNotAProgram));
  EXPECT_TRUE(exists(pending()));
  EXPECT_TRUE(exists(installer));
}

TEST_F(UpdateTest, RepairReinstallsTheInstalledVersion) {
  stage_update("1.1.18");
  write_text(engine(), "damaged");
  fs::remove(install() + "/" + program_name("zenk-browser"));  // even the launcher is gone
  EXPECT_EQ(run_worker(), 0);
  EXPECT_EQ(result_error(true), "");
  EXPECT_TRUE(update::verify_install(install(), update::owner_keys())->empty());
}

TEST_F(UpdateTest, ApplyUpdateModeStartsWorker) {
  // "--relaunch" as argument 2: process id 0, relaunch set.
  stage_update("1.1.19");
  RunResult r = run({"--zenk-apply-update", "--relaunch"});
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_TRUE(wait_for_workers());
  EXPECT_EQ(result_error(true), "");
  EXPECT_EQ(engine_calls(1).size(), 1u);
  fs::remove(engine() + ".calls");

  // With a process id, the worker waits for that process first.
  fs::remove_all(update_folder());
  write_text(pending(), "not JSON");
  // A process that runs three seconds: the fake engine, staying alive.
  env_.set("ZENK_FAKE_ENGINE_STAY_MS", "3000");
  auto blocker = platform::Process::start(place_engine(root() + "/blocker"), {});
  env_.unset("ZENK_FAKE_ENGINE_STAY_MS");
  ASSERT_TRUE(blocker.has_value());
  r = run({"--zenk-apply-update", std::to_string(blocker->id())});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(result_text().has_value());  // still waiting
  EXPECT_EQ(blocker->wait(), true);
  ASSERT_TRUE(wait_for_workers());
  EXPECT_EQ(result_error(false), "refused: pending.json is not JSON");
  EXPECT_TRUE(engine_calls(0).empty());  // no relaunch asked for
}

}  // namespace
}  // namespace zenk::launcher::testing
